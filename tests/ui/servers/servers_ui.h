#pragma once

// The catalogue screens' UI tests: the real root offscreen over a mock backend, with the
// catalogue reachable for setting up and checking what the screens did.

#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QtQml>

#include <memory>

#include "app/features/auth/auth_state.h"
#include "app/features/servers/servers_state.h"
#include "fixtures/mock-backend/mock_backend.h"
#include "ui/ui_fixture.h"

namespace zanvi::uitest {

// A base of its own so the backend is built before the app and stopped after it: the app's
// connections are closed first, and the backend's threads need not sit out their keep-alive.
struct BackendHolder {
  zanvi::testing::MockBackend backend;
};

class ServersUi : public BackendHolder, public UiFixture {
 protected:
  // Boots over the mock backend in `language`.
  void bootWithBackend(const QString& language) {
    backendBaseUrl = backend.baseUrl();
    boot(language);
  }

  // Lets the event loop run until `done` holds; replies from the loopback backend take real
  // (short) time.
  template <typename Done>
  bool waitUntil(Done done, int timeoutMs = 5000) {
    settle();
    return QTest::qWaitFor([&] { return done(); }, timeoutMs);
  }

  void signIn() {
    backend.addUser("user@example.com", "secret123");
    QCoro::waitFor(root().auth().loginWithEmail(QStringLiteral("user@example.com"),
                                                QStringLiteral("secret123")));
    ASSERT_TRUE(root().auth().signedIn());
  }

  void setText(const QString& name, const QString& value) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    item->setProperty("text", value);
    settle();
  }
};

}  // namespace zanvi::uitest
