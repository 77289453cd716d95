#pragma once

// Drives the real root from the keyboard and reads what it offers a screen reader.

#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <string>

#include "fixtures/mock-backend/mock_backend.h"
#include "ui/ui_fixture.h"

namespace zanvi::uitest {

class AccessUi : public UiFixture {
 protected:
  static constexpr char kEmail[] = "kim@example.com";
  static constexpr char kPassword[] = "correct horse";

  // A backend that knows one signed-up user, for the journeys that sign in.
  void SetUp() override {
    backendBaseUrl = backend.baseUrl();
    backend.addUser(kEmail, kPassword, "plus");
  }

  QQuickItem* focused() const { return window()->activeFocusItem(); }

  // The object name of the focused item, or of the nearest named item around it (a field's
  // text input is named by its field).
  QString focusedName() const {
    for (QQuickItem* item = focused(); item != nullptr; item = item->parentItem()) {
      if (!item->objectName().isEmpty()) {
        return item->objectName();
      }
    }
    return QStringLiteral("<none>");
  }

  bool focusInside(const QString& name) const {
    QQuickItem* outer = find(name);
    QQuickItem* item = focused();
    return outer != nullptr && item != nullptr && (outer == item || outer->isAncestorOf(item));
  }

  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    UiSession::key(key, modifiers);
    window()->grabWindow();  // lays out what the key opened
    settle();
  }

  // Presses Tab (Shift+Tab backwards) until the item named `name` has the focus; every item
  // passed on the way must satisfy `along`. False after a full round without finding it.
  bool tabTo(const QString& name, const std::function<bool()>& along = nullptr,
             bool backwards = false) {
    for (int presses = 0; presses < 80; ++presses) {
      press(backwards ? Qt::Key_Backtab : Qt::Key_Tab,
            backwards ? Qt::ShiftModifier : Qt::NoModifier);
      if (along && !along()) {
        ADD_FAILURE() << "Tab reached " << focusedName().toStdString() << " on the way to "
                      << name.toStdString();
        return false;
      }
      if (focusedName() == name) {
        return true;
      }
    }
    return false;
  }

  // Types Latin-1 text key by key into the focused item.
  void typeText(const QString& text) {
    for (const QChar c : text) {
      QTest::keyClick(window(), c.toLatin1());
    }
    settle();
  }

  // Shown in the window, and whole inside every list around it: in view, not merely focused.
  // An item taller than a list (an editor in its own box) need only reach into it.
  bool inView(QQuickItem* item) const {
    if (item == nullptr || !item->isVisible()) {
      return false;
    }
    const QRectF own(0, 0, item->width(), item->height());
    const QRectF inWindow = item->mapRectToScene(own);
    if (inWindow.top() < -0.5 || inWindow.bottom() > window()->height() + 0.5) {
      return false;
    }
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) {
        continue;
      }
      const QRectF area = item->mapRectToItem(up, own);
      const bool whole = area.top() >= -0.5 && area.bottom() <= up->height() + 0.5;
      const bool reaches =
          area.height() > up->height() && area.bottom() > 0 && area.top() < up->height();
      if (!whole && !reaches) {
        return false;
      }
    }
    return true;
  }

  // `count` own keys named "Node 0", "Node 1" …, through the catalogue's import.
  void seedKeys(int count) {
    QStringList links;
    for (int i = 0; i < count; ++i) {
      links << QStringLiteral("vless://11111111-2222@n%1.example.com:443?security=tls#Node%20%1")
                   .arg(i);
    }
    ASSERT_EQ(QCoro::waitFor(servers().importKeys(links.join('\n'))).added, count);
    settle();
  }

  // The accessible interface of an item as a screen reader's bridge sees it.
  static QAccessibleInterface* accessible(QQuickItem* item) {
    return item != nullptr ? QAccessible::queryAccessibleInterface(item) : nullptr;
  }

  testing::MockBackend backend;
};

}  // namespace zanvi::uitest
