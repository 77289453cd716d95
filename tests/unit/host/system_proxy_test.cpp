#include "host/desktop_vless/system_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "os/run_once.h"
#include "unit/host/test_home.h"

namespace zanvi::host {
namespace {

using zanvi::testing::readFile;
using zanvi::testing::TestHome;

HostConfig testConfig() {
  HostConfig config;
  config.hostProgramPath = "/opt/zanvi/zanvivpn";
  config.mixedPort = 20808;
  return config;
}

os::SystemProxyState current() {
  os::SystemProxyState state;
  EXPECT_EQ(os::readSystemProxy(state), os::ProxyOutcome::ok);
  return state;
}

TEST(SystemProxy, OnWritesTheCleanupOffRemovesIt) {
  TunnelState state;
  auto config = testConfig();
  EXPECT_EQ(SetSystemProxy(config, state, true), os::ProxyOutcome::ok);
  EXPECT_TRUE(state.proxyEnabledByHost);
  EXPECT_TRUE(current().enabled);
  EXPECT_EQ(current().server, "http=127.0.0.1:20808;https=127.0.0.1:20808;socks=127.0.0.1:20808");
  EXPECT_NE(readFile(TestHome::instance().autostartEntry())
                .find("Exec=\"/opt/zanvi/zanvivpn\" \"--clear-stale-proxy\""),
            std::string::npos);

  SetSystemProxy(config, state, false);
  EXPECT_FALSE(state.proxyEnabledByHost);
  EXPECT_FALSE(current().enabled);
  EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry));
}

TEST(SystemProxy, ClearStaleProxyTouchesOnlyOurOwnProxy) {
  struct Case {
    const char* name;
    bool enabled;
    std::string server;
    bool enabledAfter;
  };
  const std::string ours = testConfig().proxyServer();
  const Case cases[] = {
      {"ours, on", true, ours, false},
      {"older release, on", true, std::string(kLegacyProxyServer), false},
      {"ours, off", false, ours, false},
      {"somebody else's", true, "http=10.0.0.1:3128;https=10.0.0.1:3128;socks=10.0.0.1:1080", true},
      {"ours on another port", true,
       "http=127.0.0.1:20809;https=127.0.0.1:20809;socks=127.0.0.1:20809", true},
  };
  for (const auto& c : cases) {
    os::writeSystemProxy(true, c.server);
    if (!c.enabled) {
      os::writeSystemProxy(false, {});
    }
    os::setRunOnce(os::kClearProxyRunOnceEntry, "/opt/zanvi/zanvivpn", {"--clear-stale-proxy"});
    ClearStaleProxy(testConfig());
    auto after = current();
    EXPECT_EQ(after.enabled, c.enabledAfter) << c.name;
    EXPECT_EQ(after.server, c.server) << c.name;
    EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry)) << c.name;
  }
  os::writeSystemProxy(false, {});
}

// A desktop without GNOME's proxy schema: the calls say so, the proxy flag
// still follows the request, and the cleanup entry does not linger. Runs in a
// fresh process because GIO fixes its schema folders at first use.
TEST(SystemProxyDeathTest, WithoutTheSchemaProxyCallsReportUnsupported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string empty = TestHome::instance().root() + "/no-schemas";
  EXPECT_EXIT(
      {
        std::filesystem::create_directories(empty);
        setenv("XDG_DATA_DIRS", empty.c_str(), 1);
        unsetenv("GSETTINGS_SCHEMA_DIR");
        TunnelState state;
        os::SystemProxyState read;
        bool ok = os::readSystemProxy(read) == os::ProxyOutcome::unsupported &&
                  SetSystemProxy(testConfig(), state, true) == os::ProxyOutcome::unsupported &&
                  state.proxyEnabledByHost && os::runOnceExists(os::kClearProxyRunOnceEntry);
        ClearStaleProxy(testConfig());
        ok = ok && !os::runOnceExists(os::kClearProxyRunOnceEntry);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no proxy settings");
}

}  // namespace
}  // namespace zanvi::host
