/*
 * Tests the desktop channel and the bridge over it, using an in-process link whose other end is a
 * scripted host. A call goes out from the channel or the bridge, the host answers with the value
 * or failure set for that method name, and `run` pumps the event loop until the awaiting coroutine
 * finishes. Calls pushed by the host travel the other way, into the channel's event handler. A
 * reply or failure has to be scripted before the call that uses it. The last tests check where the
 * core log path points and need no link.
 */
#include "app/core/vpn/desktop_channel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include "app/core/vpn/desktop_bridge.h"
#include "unit/app/support/qt_test_support.h"

namespace zanvi {
namespace {

using channel::Value;
using channel::ValueList;
using channel::ValueMap;
using testing::ensureQtApp;
using testing::pump;
using testing::ScriptedHost;

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureQtApp(); }

  // Runs `task` to its end on the test's own event pump.
  template <typename T>
  T run(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr failure;
    // The lambda captures nothing and takes everything as parameters: a coroutine's frame keeps
    // its parameters, while the closure itself is gone at the end of this statement.
    auto done = [](QCoro::Task<T> t, std::optional<T>& o,
                   std::exception_ptr& f) -> QCoro::Task<void> {
      try {
        o = co_await t;
      } catch (...) {
        f = std::current_exception();
      }
    }(std::move(task), out, failure);
    // A task still waiting after the pump leaves both `out` and `failure` empty, which becomes the
    // runtime error below instead of a hang.
    pump();
    if (failure) {
      std::rethrow_exception(failure);
    }
    if (!out) {
      throw std::runtime_error("the call never finished");
    }
    return std::move(*out);
  }

  // Members are built in this order and destroyed in reverse, so `link` outlives the channel and
  // host that hold its two ends.
  channel::InProcessLink link;
  DesktopChannel channel{link.first()};
  DesktopBridge bridge{channel};
  ScriptedHost host{link.second()};
};

TEST_F(ChannelTest, CallsReturnValuesAndRaiseTypedFailures) {
  host.answer("stats", ValueList{std::int64_t(1), std::int64_t(2)});
  EXPECT_EQ(run(channel.call("stats")), Value(ValueList{std::int64_t(1), std::int64_t(2)}));

  host.fail("connect", "needs_admin", "права");
  try {
    run(channel.call("connect"));
    FAIL() << "no error";
  } catch (const DesktopChannelError& error) {
    EXPECT_EQ(error.code(), "needs_admin");
    EXPECT_EQ(error.message(), "права");
  }

  // The answer for `stats` is still scripted, so the throw comes from the detached link and not
  // from an unknown method.
  host.detach();
  EXPECT_THROW(run(channel.call("stats")), DesktopChannelNotLinked);
}

TEST_F(ChannelTest, RepliesFromAnotherThreadResumeOnTheUiThread) {
  host.answers["stats"] = [](const channel::MethodCall&, channel::MethodResult& result) {
    // Joining inside the handler keeps the captured `result` reference valid for as long as the
    // thread uses it.
    std::thread([&result] { result.success(std::int32_t(7)); }).join();
  };
  QThread* resumedOn = nullptr;
  auto task = [](DesktopChannel& c, QThread*& on) -> QCoro::Task<Value> {
    Value v = co_await c.call("stats");
    // Recorded right after the await, this is the thread the coroutine resumed on, not the one
    // that replied.
    on = QThread::currentThread();
    co_return v;
  }(channel, resumedOn);
  EXPECT_EQ(run(std::move(task)), Value(std::int32_t(7)));
  EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST_F(ChannelTest, PushedCallsReachTheHandlerInOrder) {
  std::vector<std::string> seen;
  channel.setEventHandler([&](const std::string& method, const Value& arg) {
    // A payload that is not a string is noted as `#`, so the integer 3 pushed with `exited` shows
    // up as `exited:#`.
    seen.push_back(method + ":" + (arg.as<std::string>() ? *arg.as<std::string>() : "#"));
  });
  host.push("log", "a");
  // The handler never sees this method: the expected list goes straight from `log:a` to
  // `exited:#`.
  host.push("other", "x");
  host.push("exited", std::int32_t(3));
  host.push("log", "b");
  pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"log:a", "exited:#", "log:b"}));
}

TEST_F(ChannelTest, BridgeReadsRepliesLenientlyAndRejectsWrongKinds) {
  host.answer("helper.status", ValueMap{{"installed", true}, {"reachable", true}});
  const HelperStatus status = run(bridge.helperStatus());
  EXPECT_TRUE(status.installed && status.reachable);
  EXPECT_FALSE(status.outdated);
  EXPECT_EQ(status.version, QString());
  EXPECT_TRUE(status.ready());

  // A null reply reads as a default status, as do missing keys above; a key that is present with
  // the wrong type throws.
  host.answer("helper.status", Value());
  EXPECT_EQ(run(bridge.helperStatus()), HelperStatus{});

  host.answer("helper.status", ValueMap{{"installed", "yes"}});
  EXPECT_THROW(run(bridge.helperStatus()), DesktopReplyTypeError);

  host.answer("network.check", ValueMap{{"otherVpn", true},
                                        {"connectedVpns", ValueList{"corp"}},
                                        {"defaultInterface", Value()}});
  const NetworkCheck check = run(bridge.networkCheck());
  EXPECT_TRUE(check.otherVpn);
  EXPECT_EQ(check.connectedVpns, QStringList{"corp"});
  EXPECT_TRUE(check.vpnApps.isEmpty());

  // List elements are checked too: the list itself is the right kind, but its integer element is
  // not a string.
  host.answer("network.check", ValueMap{{"vpnApps", ValueList{std::int32_t(1)}}});
  EXPECT_THROW(run(bridge.networkCheck()), DesktopReplyTypeError);

  host.fail("helper.install", "helper_failed", "cancelled");
  EXPECT_THROW(run(bridge.installHelper()), DesktopChannelError);
}

TEST_F(ChannelTest, ProbeGivesMillisecondsOrNone) {
  host.answer("probe.tcp", std::int32_t(42));
  EXPECT_EQ(run(bridge.probe("example.com", 443)), 42);
  const auto* args = host.last("probe.tcp");
  ASSERT_NE(args, nullptr);
  // The caller gave no time limit, so the 5000 ms sent here is the bridge's own default.
  EXPECT_EQ(args->arguments, Value(ValueMap{{"host", "example.com"},
                                            {"port", std::int32_t(443)},
                                            {"timeoutMs", std::int32_t(5000)}}));

  host.answer("probe.tcp", Value());
  EXPECT_EQ(run(bridge.probe("example.com", 443)), std::nullopt);
  // Unlike the other bridge calls, a probe turns a host failure or a detached link into an empty
  // result instead of throwing.
  host.fail("probe.tcp", "boom", "");
  EXPECT_EQ(run(bridge.probe("example.com", 443)), std::nullopt);
  host.detach();
  EXPECT_EQ(run(bridge.probe("example.com", 443)), std::nullopt);
}

TEST(DesktopBridgePaths, CoreLogLivesInTheHostDataFolder) {
  const QString path = DesktopBridge::coreLogPath();
#ifdef Q_OS_WIN
  EXPECT_TRUE(path.endsWith("\\ZanviVPN\\core.log"));
#else
  EXPECT_TRUE(path.endsWith("/ZanviVPN/core.log"));
#endif
  // `toLocalFile` gives forward slashes, so the separators are converted before comparing with the
  // native path.
  EXPECT_EQ(QDir::toNativeSeparators(DesktopBridge::coreLogUri().toLocalFile()), path);
}

#ifndef Q_OS_WIN
// The host's data folder follows the system's rules; the app's path follows the same ones.
TEST(DesktopBridgePaths, CoreLogFollowsTheDataHome) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray before = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString path = DesktopBridge::coreLogPath();
  // The environment is shared by the whole process, so it is restored before the expectation.
  // `qgetenv` gives an empty array for both an unset and an empty variable; both end up unset.
  if (before.isEmpty()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", before);
  }
  EXPECT_EQ(path, home.path() + "/ZanviVPN/core.log");
}
#endif

}  // namespace
}  // namespace zanvi
