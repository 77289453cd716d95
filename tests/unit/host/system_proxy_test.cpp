/*
 * Drives the host's proxy switch and its crash repair against real GNOME keys in the private home,
 * and compares what the user had set before with what is set after. Switching on leaves three
 * traces: the keys, a record of the earlier values and an autostart entry for the cleanup.
 * Switching off, or a later repair, has to use up the record and remove the entry. These traces
 * outlive a test, so the table cases delete the record and rewrite the keys before they start.
 */
#include "host/desktop_vless/system_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "os/linux/gsettings.h"
#include "os/run_once.h"
#include "unit/host/test_home.h"

namespace zanvi::host {
namespace {

using zanvi::testing::readFile;
using zanvi::testing::TestHome;

HostConfig testConfig() {
  HostConfig config;
  config.dataFolder = TestHome::instance().root() + "/data";
  config.hostProgramPath = "/opt/zanvi/zanvivpn";
  config.mixedPort = 20808;
  return config;
}

// A function that returns a value cannot use ASSERT, so a failed read is reported and the state is
// returned as it stands.
os::SystemProxyState current() {
  os::SystemProxyState state;
  EXPECT_EQ(os::readSystemProxy(state), os::ProxyOutcome::ok);
  return state;
}

// The GNOME proxy keys as the user has set them: a key holding its default is
// absent. Named "mode", "autoconfig-url" or "<scheme>.<key>".
using Keys = std::map<std::string, std::string>;

// Both setKeys and userKeys walk this list, so a key missing from it would be neither reset
// between cases nor compared.
constexpr const char* kKeyNames[] = {"mode",       "autoconfig-url", "http.host",  "http.port",
                                     "https.host", "https.port",     "socks.host", "socks.port"};

// Splits a name at its first dot and hands the key back through the second parameter. "http.host"
// gives schema org.gnome.system.proxy.http with key host; "mode" has no dot and stays a key of the
// root schema.
std::unique_ptr<os::gsettings::Settings> schemaOf(const std::string& name, std::string& key) {
  const auto dot = name.find('.');
  key = dot == std::string::npos ? name : name.substr(dot + 1);
  return std::make_unique<os::gsettings::Settings>(
      dot == std::string::npos ? "org.gnome.system.proxy"
                               : "org.gnome.system.proxy." + name.substr(0, dot));
}

// The map is the complete state: a name that is absent is reset, so an empty map puts all listed
// keys back to their defaults. Ports are integers in the schema, so their text must be a number or
// stoi throws.
void setKeys(const Keys& keys) {
  for (const char* name : kKeyNames) {
    std::string key;
    auto settings = schemaOf(name, key);
    auto it = keys.find(name);
    if (it == keys.end()) {
      settings->reset(key.c_str());
    } else if (key == "port") {
      settings->setInt(key.c_str(), std::stoi(it->second));
    } else {
      settings->setString(key.c_str(), it->second);
    }
  }
  os::gsettings::sync();
}

// Asks whether a value was set, not what it is. A mode of none chosen by the user is thus kept
// apart from the default none, which one of the cases below depends on.
Keys userKeys() {
  Keys keys;
  for (const char* name : kKeyNames) {
    std::string key;
    auto settings = schemaOf(name, key);
    if (settings->hasUserValue(key.c_str())) {
      keys[name] = key == "port" ? std::to_string(settings->getInt(key.c_str()))
                                 : settings->getString(key.c_str());
    }
  }
  return keys;
}

// Makes a failed comparison readable. The map is sorted, so equal maps give equal text.
std::string show(const Keys& keys) {
  std::string out;
  for (const auto& [name, value] : keys) {
    out += name + "=" + value + "; ";
  }
  return out.empty() ? "(all defaults)" : out;
}

Keys manualAt(const std::string& host, int port) {
  const std::string p = std::to_string(port);
  return {{"mode", "manual"}, {"http.host", host},  {"http.port", p}, {"https.host", host},
          {"https.port", p},  {"socks.host", host}, {"socks.port", p}};
}

// The autostart entry is run at the next login, so it has to name the host program with the
// cleanup flag while the proxy is on, and must be gone after a proper switch off.
TEST(SystemProxy, OnWritesTheCleanupOffRemovesIt) {
  setKeys({});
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

// What the user had before the host pointed the proxy at the core comes back,
// whether the host switches off itself or a later start repairs after a crash.
TEST(SystemProxy, SwitchingOffPutsBackWhatTheUserHad) {
  const Keys autoPac = {{"mode", "auto"}, {"autoconfig-url", "http://wpad.example/proxy.pac"}};
  Keys elsewhere = manualAt("10.0.0.1", 3128);
  // Without the socks keys the user's setup is only partly filled, so these two have to come back
  // as unset and not as keys holding an empty host or port 0.
  elsewhere.erase("socks.host");
  elsewhere.erase("socks.port");
  // Our own address with no record beside it. There is nothing earlier to restore, and putting the
  // core's address back would leave a dead proxy, so the defaults are expected.
  const Keys oursLeftOn = manualAt("127.0.0.1", 20808);
  struct Case {
    const char* name;
    Keys before;
    bool crashedRunFirst;  // an earlier run switched on and died: the proxy is ours already
    Keys after;
  };
  const Case cases[] = {
      {"nothing set", {}, false, {}},
      {"none, set by the user", {{"mode", "none"}}, false, {{"mode", "none"}}},
      {"auto with a PAC address", autoPac, false, autoPac},
      {"manual, pointing elsewhere", elsewhere, false, elsewhere},
      {"ours, left by a crashed run that found auto", autoPac, true, autoPac},
      {"ours, left by a release that kept nothing", oursLeftOn, false, {}},
  };
  enum class WayOff { hostSwitchesOff, repairAfterCrash };
  for (const WayOff way : {WayOff::hostSwitchesOff, WayOff::repairAfterCrash}) {
    for (const auto& c : cases) {
      const std::string name =
          std::string(c.name) + (way == WayOff::hostSwitchesOff ? ", off" : ", repair");
      // A record from the case before would be taken for the values this case started with.
      std::filesystem::remove(testConfig().proxyRecordPath());
      setKeys(c.before);
      if (c.crashedRunFirst) {
        // This state is dropped without switching off, so keys, record and entry stay as after a
        // crash. The second switch on then finds our own address and must not record it over the
        // auto setup that the first one kept.
        TunnelState crashed;
        SetSystemProxy(testConfig(), crashed, true);
      }
      TunnelState state;
      ASSERT_EQ(SetSystemProxy(testConfig(), state, true), os::ProxyOutcome::ok) << name;
      ASSERT_EQ(current().server, testConfig().proxyServer()) << name;
      ASSERT_TRUE(current().enabled) << name;

      if (way == WayOff::hostSwitchesOff) {
        SetSystemProxy(testConfig(), state, false);
      } else {
        // The repair gets no TunnelState, so it has to recognise our proxy from the stored
        // settings alone.
        ClearStaleProxy(testConfig());
      }
      EXPECT_EQ(show(userKeys()), show(c.after)) << name;
      EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry)) << name;
      EXPECT_FALSE(std::filesystem::exists(testConfig().proxyRecordPath())) << name;
    }
  }
}

// A key the user changed while the core ran points elsewhere and stays; the
// keys that still point at the core come back.
TEST(SystemProxy, SwitchingOffLeavesWhatTheUserChangedMeanwhile) {
  const Keys autoPac = {{"mode", "auto"}, {"autoconfig-url", "http://wpad.example/proxy.pac"}};
  // Only http moves away while https and socks still point at the core. Switching off resets those
  // two and keeps http with mode manual, since the new address needs that mode to work.
  Keys httpElsewhere = manualAt("127.0.0.1", 20808);
  httpElsewhere["http.host"] = "10.0.0.1";
  httpElsewhere["http.port"] = "3128";
  struct Case {
    const char* name;
    Keys meanwhile;
    Keys after;
  };
  const Case cases[] = {
      // The addresses still point at the core: back to the defaults found.
      {"switched to auto", autoPac, autoPac},
      {"http pointed elsewhere",
       httpElsewhere,
       {{"mode", "manual"}, {"http.host", "10.0.0.1"}, {"http.port", "3128"}}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(testConfig().proxyRecordPath());
    setKeys({});
    TunnelState state;
    ASSERT_EQ(SetSystemProxy(testConfig(), state, true), os::ProxyOutcome::ok) << c.name;
    setKeys(c.meanwhile);
    SetSystemProxy(testConfig(), state, false);
    EXPECT_EQ(show(userKeys()), show(c.after)) << c.name;
  }
}

TEST(SystemProxy, ClearStaleProxyTouchesOnlyOurOwnProxy) {
  struct Case {
    const char* name;
    Keys found;
    bool enabledAfter;
  };
  // Our addresses with the proxy already off: nothing has to be switched, and the addresses are
  // expected to stay.
  Keys oursOff = manualAt("127.0.0.1", 20808);
  oursOff["mode"] = "none";
  const Case cases[] = {
      {"ours, on", manualAt("127.0.0.1", 20808), false},
      {"older release, on",
       {{"mode", "manual"},
        {"http.host", "127.0.0.1"},
        {"http.port", "10809"},
        {"https.host", "127.0.0.1"},
        {"https.port", "10809"},
        {"socks.host", "127.0.0.1"},
        {"socks.port", "10808"}},
       false},
      {"ours, off", oursOff, false},
      {"somebody else's", manualAt("10.0.0.1", 3128), true},
      {"ours on another port", manualAt("127.0.0.1", 20809), true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(testConfig().proxyRecordPath());
    setKeys(c.found);
    const std::string server = current().server;
    // Placed by hand because no case here switches the proxy on, so the check at the end would
    // otherwise find nothing to remove.
    os::setRunOnce(os::kClearProxyRunOnceEntry, "/opt/zanvi/zanvivpn", {"--clear-stale-proxy"});
    ClearStaleProxy(testConfig());
    auto after = current();
    EXPECT_EQ(after.enabled, c.enabledAfter) << c.name;
    // Ours is put back to what was there before (nothing kept: the defaults).
    EXPECT_EQ(after.server, c.found.at("mode") == "manual" && !c.enabledAfter ? "" : server)
        << c.name;
    EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry)) << c.name;
  }
  setKeys({});
}

// A desktop without GNOME's proxy schema: the calls say so, the proxy flag
// still follows the request, and the cleanup entry does not linger. Runs in a
// fresh process because GIO fixes its schema folders at first use.
TEST(SystemProxyDeathTest, WithoutTheSchemaProxyCallsReportUnsupported) {
  // This style starts the test binary again for the child instead of only forking, so GIO has not
  // yet been used there when the folders are changed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string empty = TestHome::instance().root() + "/no-schemas";
  // Expectations that fail in the child would not reach the parent, so the checks are joined into
  // one bool and passed on as the exit code. The last argument must also match what the child
  // writes to stderr.
  EXPECT_EXIT(
      {
        std::filesystem::create_directories(empty);
        setenv("XDG_DATA_DIRS", empty.c_str(), 1);
        unsetenv("GSETTINGS_SCHEMA_DIR");
        TunnelState state;
        os::SystemProxyState read;
        bool ok = os::readSystemProxy(read) == os::ProxyOutcome::unsupported &&
                  SetSystemProxy(testConfig(), state, true) == os::ProxyOutcome::unsupported &&
                  state.proxyEnabledByHost && os::runOnceExists(os::kClearProxyRunOnceEntry) &&
                  !std::filesystem::exists(testConfig().proxyRecordPath());
        ClearStaleProxy(testConfig());
        ok = ok && !os::runOnceExists(os::kClearProxyRunOnceEntry);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no proxy settings");
}

}  // namespace
}  // namespace zanvi::host
