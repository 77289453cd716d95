#include "app/theme/key_focus.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace zanvi {

namespace {

bool shown(const QQuickItem* item) {
  return item->isVisible() && item->isEnabled();
}

// Depth first, in the order the Tab chain walks: the first shown item marked auto-focus.
QQuickItem* autoFocusIn(QQuickItem* item) {
  for (QQuickItem* child : item->childItems()) {
    if (!shown(child)) {
      continue;
    }
    if (child->property("autoFocus").toBool()) {
      return child;
    }
    if (QQuickItem* found = autoFocusIn(child)) {
      return found;
    }
  }
  return nullptr;
}

// Header first, rows by index, footer last; other children of the content (a highlight)
// stay where they are. Only what is out of place moves.
void orderList(QQuickItem* view) {
  auto* content = view->property("contentItem").value<QQuickItem*>();
  if (content == nullptr) {
    return;
  }
  auto* header = view->property("headerItem").value<QQuickItem*>();
  auto* footer = view->property("footerItem").value<QQuickItem*>();
  std::vector<std::pair<int, QQuickItem*>> rows;
  for (QQuickItem* child : content->childItems()) {
    if (child == header || child == footer) {
      continue;
    }
    if (const QVariant index = child->property("index"); index.isValid()) {
      rows.emplace_back(index.toInt(), child);
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QQuickItem*> order;
  if (header != nullptr && header->parentItem() == content) {
    order.push_back(header);
  }
  for (const auto& row : rows) {
    order.push_back(row.second);
  }
  if (footer != nullptr && footer->parentItem() == content) {
    order.push_back(footer);
  }
  if (order.empty()) {
    return;
  }
  QList<QQuickItem*> children = content->childItems();
  if (children.constFirst() != order.front() && header == order.front()) {
    order.front()->stackBefore(children.constFirst());
  }
  for (std::size_t i = 1; i < order.size(); ++i) {
    children = content->childItems();
    const qsizetype previous = children.indexOf(order[i - 1]);
    if (previous + 1 >= children.size() || children.at(previous + 1) != order[i]) {
      order[i]->stackAfter(order[i - 1]);
    }
  }
}

// A list view makes its header, rows and footer when the window polishes it, before the next
// frame, and its footer first: a page that has just opened is polished and put in order now,
// so that its Tab order is whole.
void polishLists(QQuickItem* item) {
  if (!shown(item)) {
    return;
  }
  if (item->inherits("QQuickItemView")) {
    item->ensurePolished();
    orderList(item);
  }
  for (QQuickItem* child : item->childItems()) {
    polishLists(child);
  }
}

// The auto-focus field inside `container`, else its first item that takes Tab focus, gets
// the focus; false when it holds neither.
bool focusFirstIn(QQuickItem* container) {
  polishLists(container);
  if (QQuickItem* field = autoFocusIn(container)) {
    field->forceActiveFocus(Qt::OtherFocusReason);
    return true;
  }
  QQuickItem* first = container->nextItemInFocusChain(true);
  if (first != nullptr && first != container && container->isAncestorOf(first)) {
    first->forceActiveFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

}  // namespace

KeyFocus::KeyFocus(QObject* parent) : QObject(parent) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->installEventFilter(this);
  }
}

bool KeyFocus::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
          setCue(true);
          break;
        default:
          break;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
      setCue(false);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void KeyFocus::setCue(bool on) {
  if (_cue != on) {
    _cue = on;
    emit cueChanged();
  }
}

void KeyFocus::enter(QQuickItem* container) {
  if (container != nullptr && !focusFirstIn(container)) {
    container->forceActiveFocus(Qt::OtherFocusReason);
  }
}

bool KeyFocus::step(QQuickItem* from, QQuickItem* group, bool forward) {
  if (from == nullptr || group == nullptr) {
    return false;
  }
  // Only items of the same kind as `from` count: a row's own buttons are not the next row.
  const QByteArray kind = from->metaObject()->className();
  QQuickItem* next = from->nextItemInFocusChain(forward);
  while (next != nullptr && next != from && group->isAncestorOf(next)) {
    if (kind == next->metaObject()->className()) {
      next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
    next = next->nextItemInFocusChain(forward);
  }
  return false;
}

void KeyFocus::restore(QQuickItem* item) {
  for (QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
    if (shown(up) && (up == item || (up->flags() & QQuickItem::ItemIsFocusScope))) {
      up->forceActiveFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void KeyFocus::keepListOrder(QQuickItem* view) {
  if (view == nullptr || _pendingLists.contains(view)) {
    return;
  }
  if (_pendingLists.isEmpty()) {
    QTimer::singleShot(0, this, &KeyFocus::orderPendingLists);
  }
  _pendingLists.append(view);
}

void KeyFocus::orderPendingLists() {
  const QList<QPointer<QQuickItem>> views = std::exchange(_pendingLists, {});
  for (const QPointer<QQuickItem>& view : views) {
    if (view) {
      orderList(view);
    }
  }
}

void KeyFocus::reveal(QQuickItem* item) {
  if (item == nullptr) {
    return;
  }
  constexpr qreal kMargin = 12;
  for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
    if (!up->inherits("QQuickFlickable")) {
      continue;
    }
    auto* content = up->property("contentItem").value<QQuickItem*>();
    if (content == nullptr) {
      continue;
    }
    const QRectF area = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const qreal view = up->height();
    const qreal top = up->property("originY").toReal();
    const qreal bottom = top + std::max(0.0, up->property("contentHeight").toReal() - view);
    qreal y = up->property("contentY").toReal();
    // A text box's editor fills its own small list: the cursor keeps itself in sight there.
    const bool taller = area.height() + 2 * kMargin > view;
    if (taller && area.bottom() > y && area.top() < y + view) {
      continue;
    }
    if (area.top() - kMargin < y) {
      y = taller ? area.bottom() + kMargin - view : area.top() - kMargin;
    } else if (area.bottom() + kMargin > y + view) {
      y = taller ? area.top() - kMargin : area.bottom() + kMargin - view;
    }
    up->setProperty("contentY", std::clamp(y, top, bottom));
  }
}

}  // namespace zanvi
