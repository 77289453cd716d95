#pragma once

// The real root offscreen over a mock backend, with outside links recorded instead of opened.

#include <QGuiApplication>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/core/url_opener.h"
#include "app/features/auth/auth_state.h"
#include "app/features/shell/nav_state.h"
#include "fixtures/mock-backend/mock_backend.h"
#include "ui/ui_fixture.h"

namespace zanvi::uitest {

class AccountUi : public UiFixture {
 protected:
  static constexpr char kEmail[] = "ann@example.com";
  static constexpr char kPassword[] = "correct horse";

  void SetUp() override {
    backendBaseUrl = backend.baseUrl();
    backend.addUser(kEmail, kPassword, "plus");
    urlOpenerOverride() = [this](const QUrl& url) { opened.push_back(url); };
  }
  void TearDown() override { urlOpenerOverride() = nullptr; }

  // Lets the backend's replies arrive; false after 15 s. The mock serves kept-alive
  // connections from a small pool, so a reply may wait a few seconds for a free worker.
  bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] { return done(); }, 15000);
  }
  bool waitShown(const QString& name) {
    return waitUntil([&] { return find(name) != nullptr; });
  }
  bool waitGone(const QString& name) {
    return waitUntil([&] { return find(name) == nullptr; });
  }

  void type(const QString& field, const QString& value) {
    QQuickItem* item = find(field);
    ASSERT_NE(item, nullptr) << field.toStdString();
    item->setProperty("text", value);
  }

  // Scrolls the page or sheet holding `name` until the item is in the window, then clicks it.
  void clickRow(const QString& name) {
    reveal(name);
    click(name);
  }
  void reveal(const QString& name) {
    settle();
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
      if (up->inherits("QQuickFlickable")) {
        const qreal top =
            item->mapToItem(up->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        const qreal most = up->property("contentHeight").toReal() - up->height();
        up->setProperty("contentY", std::clamp(top - up->height() / 3, 0.0, std::max(0.0, most)));
        break;
      }
    }
    settle();
  }

  void openSettings() {
    root().nav().go(NavState::Tab::Settings);
    settle();
  }
  // The sign-in page, opened the way a guest does: from the settings tab.
  void openLogin() {
    openSettings();
    click(QStringLiteral("signInRow"));
    ASSERT_TRUE(waitShown(QStringLiteral("route:/login")));
  }
  void signInDirectly() {
    QCoro::waitFor(
        root().auth().loginWithEmail(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(root().auth().signedIn());
  }

  zanvi::testing::MockBackend backend;
  std::vector<QUrl> opened;
};

}  // namespace zanvi::uitest
