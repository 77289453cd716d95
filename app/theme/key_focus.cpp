#include "app/theme/key_focus.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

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
  if (container == nullptr) {
    return;
  }
  if (QQuickItem* field = autoFocusIn(container)) {
    field->forceActiveFocus(Qt::OtherFocusReason);
    return;
  }
  QQuickItem* first = container->nextItemInFocusChain(true);
  if (first != nullptr && container->isAncestorOf(first)) {
    first->forceActiveFocus(Qt::OtherFocusReason);
  } else {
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

void KeyFocus::keepListOrder(QQuickItem* row, QQuickItem* view, int index) {
  if (row == nullptr || view == nullptr) {
    return;
  }
  auto* content = view->property("contentItem").value<QQuickItem*>();
  if (content == nullptr || row->parentItem() != content) {
    return;
  }
  auto* header = view->property("headerItem").value<QQuickItem*>();
  if (header != nullptr && header->parentItem() == content &&
      content->childItems().constFirst() != header) {
    header->stackBefore(content->childItems().constFirst());
  }
  const QByteArray kind = row->metaObject()->className();
  for (QQuickItem* sibling : content->childItems()) {
    if (sibling != row && kind == sibling->metaObject()->className() &&
        sibling->property("index").toInt() > index) {
      row->stackBefore(sibling);
      return;
    }
  }
  auto* footer = view->property("footerItem").value<QQuickItem*>();
  if (footer != nullptr && footer->parentItem() == content) {
    row->stackBefore(footer);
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
    if (area.top() - kMargin < y) {
      y = area.top() - kMargin;
    } else if (area.bottom() + kMargin > y + view) {
      y = std::min(area.top() - kMargin, area.bottom() + kMargin - view);
    }
    up->setProperty("contentY", std::clamp(y, top, bottom));
  }
}

}  // namespace zanvi
