// The proxy switch and the stale-proxy repair against the real per-user
// registry; the values found before are put back afterwards.

#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/desktop_vless/system_proxy.h"
#include "os/win32/registry.h"
#include "win32/win_test_support.h"

namespace zanvi::host {
namespace {

using os::win32::narrow;
using os::win32::widen;

// Runs SetSystemProxy and ClearStaleProxy on the current user's live proxy settings and RunOnce
// entry, then reads the outcome back straight from the registry. The helpers treat nullopt as
// "value not there", both when reading and when writing. That lets the fixture record an absent
// value in SetUp and restore it in TearDown by deleting it, so the tests may overwrite the three
// values in between.
std::optional<DWORD> readDword(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  // The type filter makes a value of another type fail the call, so it reads as nullopt, just like
  // a missing one.
  if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> readText(const wchar_t* key, const wchar_t* name) {
  wchar_t buffer[2048] = {};
  // The size is in bytes, 4096 here for 2048 characters; a longer text fails the call and reads as
  // nullopt.
  DWORD size = sizeof buffer;
  if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return narrow(buffer);
}

void writeValue(const wchar_t* key, const wchar_t* name, std::optional<DWORD> value) {
  if (!value) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    return;
  }
  ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &*value, sizeof(DWORD));
}

void writeValue(const wchar_t* key, const wchar_t* name, const std::optional<std::string>& text) {
  if (!text) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    return;
  }
  // REG_SZ data is sized in bytes with its terminator: a 5-character text is written as (5 + 1) *
  // 2 = 12 bytes.
  const std::wstring wide = widen(*text);
  ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, wide.c_str(),
                    static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

constexpr const wchar_t* kSettings = os::win32::kInternetSettingsKey;
constexpr const wchar_t* kRunOnce = os::win32::kRunOnceKey;
constexpr const wchar_t* kEntry = L"ZanviVPN-ClearProxy";

class SystemProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key exists on every desktop; a fresh profile may still lack it.
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_READ, nullptr, &key,
                      nullptr);
    ::RegCloseKey(key);
    savedEnable_ = readDword(kSettings, L"ProxyEnable");
    savedServer_ = readText(kSettings, L"ProxyServer");
    savedEntry_ = readText(kRunOnce, kEntry);
    config_.hostProgramPath = "C:\\Program Files\\Zanvi VPN\\zanvivpn.exe";
  }
  // Runs after a failed assertion too, so the user's own settings come back whatever the test
  // found.
  void TearDown() override {
    writeValue(kSettings, L"ProxyEnable", savedEnable_);
    writeValue(kSettings, L"ProxyServer", savedServer_);
    writeValue(kRunOnce, kEntry, savedEntry_);
  }

  HostConfig config_;
  TunnelState state_;
  std::optional<DWORD> savedEnable_;
  std::optional<std::string> savedServer_;
  std::optional<std::string> savedEntry_;
};

TEST_F(SystemProxyTest, OnWritesServerAndCleanupOffClearsOnlyTheSwitch) {
  SetSystemProxy(config_, state_, true);
  EXPECT_EQ(readDword(kSettings, L"ProxyEnable"), 1u);
  EXPECT_EQ(readText(kSettings, L"ProxyServer"),
            "http=127.0.0.1:20808;https=127.0.0.1:20808;socks=127.0.0.1:20808");
  // Windows runs a RunOnce entry at the next logon; the program path contains spaces, so it has to
  // be quoted.
  EXPECT_EQ(readText(kRunOnce, kEntry),
            "\"C:\\Program Files\\Zanvi VPN\\zanvivpn.exe\" --clear-stale-proxy");
  EXPECT_TRUE(state_.proxyEnabledByHost);

  SetSystemProxy(config_, state_, false);
  // The switch must be present and 0: a deleted value would read as nullopt and fail here.
  EXPECT_EQ(readDword(kSettings, L"ProxyEnable"), 0u);
  // The server string is never cleared.
  EXPECT_EQ(readText(kSettings, L"ProxyServer"),
            "http=127.0.0.1:20808;https=127.0.0.1:20808;socks=127.0.0.1:20808");
  EXPECT_EQ(readText(kRunOnce, kEntry), std::nullopt);
  EXPECT_FALSE(state_.proxyEnabledByHost);
}

TEST_F(SystemProxyTest, StaleProxyRepairForEachServerString) {
  const std::string ours = "http=127.0.0.1:20808;https=127.0.0.1:20808;socks=127.0.0.1:20808";
  struct Case {
    const char* name;
    std::optional<DWORD> enable;
    std::optional<std::string> server;
    DWORD enableAfter;
  };
  // Only an exact match with a known server string turns the switch off, so the same addresses
  // with an upper-case HTTP stay on. The overlong server has 5 + 300 = 305 characters, which
  // readText can still hold, so the check that it is unchanged works.
  const Case cases[] = {
      {"ours, on", 1, ours, 0},
      {"older release's, on", 1, std::string(kLegacyProxyServer), 0},
      {"somebody else's, on", 1, std::string("http=10.0.0.1:3128"), 1},
      {"ours in other case, on", 1,
       std::string("HTTP=127.0.0.1:20808;https=127.0.0.1:20808;"
                   "socks=127.0.0.1:20808"),
       1},
      {"ours, off", 0, ours, 0},
      {"no server, on", 1, std::nullopt, 1},
      {"server too long to read, on", 1, "http=" + std::string(300, 'a'), 1},
      {"nothing set", std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    writeValue(kSettings, L"ProxyEnable", c.enable);
    writeValue(kSettings, L"ProxyServer", c.server);
    // Planted anew for each row, so the last check proves the entry is removed even where the
    // proxy is left on.
    writeValue(kRunOnce, kEntry, std::optional<std::string>("\"x.exe\" --clear-stale-proxy"));
    ClearStaleProxy(config_);
    // In the "nothing set" row the switch may stay absent or become 0; both count as off.
    EXPECT_EQ(readDword(kSettings, L"ProxyEnable").value_or(0), c.enableAfter) << c.name;
    EXPECT_EQ(readText(kSettings, L"ProxyServer"), c.server) << c.name;
    EXPECT_EQ(readText(kRunOnce, kEntry), std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace zanvi::host
