// The start's order around the secure store: a keyring that does not answer holds back neither
// the window nor its first frame; the session and the own keys arrive when it answers, and
// until then the window takes no input that would act on a state about to be replaced.

#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/app_root.h"
#include "app/core/clock.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/secure_store.h"
#include "app/core/storage/token_storage.h"
#include "app/features/auth/auth_state.h"
#include "app/features/servers/custom_server_entry.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"
#include "channel/binary_messenger.h"

namespace zanvi {
namespace {

// Linux: the store asks the Secret Service for its key, which may never answer. (Windows
// protects the store with DPAPI, which answers at once.)
#ifndef Q_OS_WIN

// The sealing key, handed out only once the test opens the gate: a keyring that is asked and
// keeps the caller waiting.
class HeldKeyring {
 public:
  std::optional<QByteArray> key(bool) {
    std::unique_lock lock(_mutex);
    ++_asked;
    _changed.notify_all();
    _changed.wait(lock, [this] { return _open; });
    return QByteArray(32, 'k');
  }
  void open() {
    std::lock_guard lock(_mutex);
    _open = true;
    _changed.notify_all();
  }
  bool asked() {
    std::lock_guard lock(_mutex);
    return _asked > 0;
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _open = false;
  int _asked = 0;
};

QString keyLink(int i) {
  return QStringLiteral(
             "vless://11111111-2222-3333-4444-55555555555%1@node%1.example.com:443"
             "?security=tls&sni=node%1.example.com#Node%20%1")
      .arg(i);
}

TEST(StartOrder, AKeyringThatDoesNotAnswerHoldsBackNeitherTheWindowNorItsFirstFrame) {
  QTemporaryDir home;
  ManualClock clock;
  AppRoot::Options options = AppRoot::Options::isolatedIn(home.path(), &clock);
  {
    // A signed-in user with two own keys, sealed under the key the held keyring gives out.
    SecureStoreOptions seeding = options.secureStore;
    seeding.keyProvider = [](bool) { return std::optional<QByteArray>(QByteArray(32, 'k')); };
    SecureStore secure(seeding);
    CustomKeysStore keys(secure);
    QCoro::waitFor(keys.write({{customKeyId(keyLink(1)), {}, keyLink(1), QDateTime()},
                               {customKeyId(keyLink(2)), {}, keyLink(2), QDateTime()}}));
    TokenStorage tokens(secure);
    QCoro::waitFor(tokens.saveTokens(QStringLiteral("access"), QStringLiteral("me@example.com"),
                                     QStringLiteral("refresh")));
  }
  HeldKeyring keyring;
  options.secureStore.keyProvider = [&keyring](bool create) { return keyring.key(create); };

  channel::InProcessLink link;
  AppRoot root(link.first(), options);
  ASSERT_TRUE(root.open());
  QQuickWindow* window = root.window();
  ASSERT_NE(window, nullptr);
  QSignalSpy frames(window, &QQuickWindow::frameSwapped);
  window->show();
  ASSERT_TRUE(frames.wait(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return keyring.asked(); }, 5000));

  // Drawn while the store waits: no session yet, and the window takes no keys.
  EXPECT_FALSE(root.isLoaded());
  EXPECT_FALSE(root.auth().signedIn());
  QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(root.nav().index(), NavState::Tab::Home);

  keyring.open();
  QCoro::waitFor(root.loaded());
  EXPECT_TRUE(root.auth().signedIn());
  const int type = qmlTypeId("Zanvi", 1, 0, "ServersState");
  EXPECT_EQ(root.engine()->singletonInstance<ServersState*>(type)->customKeys().size(), 2u);

  // Once loaded, the same keys act.
  QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return root.nav().index() == NavState::Tab::Servers; }, 2000));
  root.dispose();
}
#endif

}  // namespace
}  // namespace zanvi
