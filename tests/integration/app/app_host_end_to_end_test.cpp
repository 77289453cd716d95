#include <gtest/gtest.h>

#include <cstdlib>

#include "app_host_rig.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

// Private HOME, XDG folders and GSettings backend before anything reads them.
const auto& kHome = testing::TestHome::instance();

class AppHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::corePortsFree()) {
      GTEST_SKIP() << "the proxy core's ports 20808/20806 are taken on this machine";
    }
    rig_ = std::make_unique<testing::AppHostRig>();
  }
  void TearDown() override {
    // The rig goes first because its destructor may still disconnect and spin the loop. Clearing
    // the variables afterwards keeps a crash setting from reaching the next test's core.
    rig_.reset();
    unsetenv("FAKE_CORE_CRASH_AFTER_MS");
    unsetenv("FAKE_CORE_CRASH_CODE");
  }

  DesktopVlessService& service() { return *rig_->service; }
  bool logged(const QString& prefix, std::optional<ConsoleTone> tone = std::nullopt) const {
    return std::any_of(rig_->lines.begin(), rig_->lines.end(), [&](const auto& line) {
      return line.first.startsWith(prefix) && (!tone || line.second == *tone);
    });
  }
  void connect() { rig_->pending = service().connect(testing::rigRequest()); }

  std::unique_ptr<testing::AppHostRig> rig_;
};

TEST_F(AppHostTest, ProxyModeComesUpPassesTheCheckCountsTrafficAndStops) {
  connect();
  // Waits for the end of connecting, not for success, so a failed start stops here at once and the
  // next assertion prints its error text.
  ASSERT_TRUE(
      spinUntil([this] { return service().state() != VpnConnectionState::connecting; }, 10s));
  ASSERT_EQ(service().state(), VpnConnectionState::connected)
      << service().errorMessageText().toStdString();
  EXPECT_TRUE(service().isRealTunnel());
  EXPECT_TRUE(logged("system proxy: 127.0.0.1:20808", ConsoleTone::ok));

  ASSERT_TRUE(spinUntil([this] { return service().exitText().has_value(); }, 10s));
  EXPECT_EQ(*service().exitText(), "203.0.113.9 · NL");
  EXPECT_TRUE(logged("check: internet works · exit 203.0.113.9 · NL", ConsoleTone::ok));
  // The check's own request went through the core, so the totals move.
  EXPECT_TRUE(spinUntil([this] { return service().stats().bytesDown > 0; }, 5s));
  EXPECT_GT(service().stats().bytesUp, 0);

  rig_->pending = service().disconnect();
  ASSERT_TRUE(
      spinUntil([this] { return service().state() == VpnConnectionState::disconnected; }, 8s));
  EXPECT_TRUE(testing::portFree(20808)) << "the core still listens";
  EXPECT_EQ(service().errorMessage(), std::nullopt);
}

TEST_F(AppHostTest, CoreThatDiesWhileConnectedBecomesTheErrorState) {
  // Set before connecting, since the core is started from there. The 2500 ms leave time to see the
  // connected state first, and code 3 returns in the error message.
  setenv("FAKE_CORE_CRASH_AFTER_MS", "2500", 1);
  setenv("FAKE_CORE_CRASH_CODE", "3", 1);
  connect();
  ASSERT_TRUE(
      spinUntil([this] { return service().state() == VpnConnectionState::connected; }, 10s));
  ASSERT_TRUE(spinUntil([this] { return service().state() == VpnConnectionState::error; }, 10s));
  EXPECT_EQ(service().errorMessage(),
            "The core exited (code 3). See the console on the home screen.");
  EXPECT_TRUE(logged("core: ERROR ", ConsoleTone::err));
  EXPECT_FALSE(service().isRealTunnel());
}

}  // namespace
}  // namespace zanvi
