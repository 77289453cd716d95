// The per-user proxy of WinINet: two values under Internet Settings, then the
// notifications that make running programs read them again.

#include "os/system_proxy.h"

#include <windows.h>

#include <wininet.h>

#include "registry.h"
#include "win_util.h"

#ifdef _MSC_VER
#pragma comment(lib, "wininet.lib")
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::os {

namespace {

// ProxyServer is read into 255 characters; a longer value counts as unreadable.
constexpr DWORD kServerBytes = 510;

void notifySettingsChanged() {
  ::InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  ::InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
}

ProxyOutcome writeProxy(bool on, std::string_view server) {
  bool written = false;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, win32::kInternetSettingsKey, 0, KEY_SET_VALUE, &key) ==
      ERROR_SUCCESS) {
    const DWORD enable = on ? 1 : 0;
    written =
        ::RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                         sizeof enable) == ERROR_SUCCESS;
    if (on) {
      const std::wstring text = win32::widen(server);
      written = ::RegSetValueExW(
                    key, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                written;
    }
    ::RegCloseKey(key);
  }
  // Told even when the key could not be written: a program may have changed it.
  notifySettingsChanged();
  return written ? ProxyOutcome::ok : ProxyOutcome::failed;
}

}  // namespace

ProxyOutcome readSystemProxy(SystemProxyState& out) {
  out = {};
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, win32::kInternetSettingsKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return ProxyOutcome::failed;
  }
  DWORD enable = 0;
  DWORD size = sizeof enable;
  if (::RegQueryValueExW(key, L"ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&enable),
                         &size) != ERROR_SUCCESS) {
    enable = 0;
  }
  // One character more than is read, so the text always ends in a zero.
  wchar_t server[kServerBytes / sizeof(wchar_t) + 1] = {};
  size = kServerBytes;
  if (::RegQueryValueExW(key, L"ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(server),
                         &size) == ERROR_SUCCESS) {
    out.server = win32::narrow(server);
  }
  ::RegCloseKey(key);
  out.enabled = enable == 1;
  return ProxyOutcome::ok;
}

// Only the switch and the server are ever written, so there is nothing to keep
// in a record and nothing to put back beyond the switch.
ProxyOutcome enableSystemProxy(std::string_view server, const std::string& /*record*/) {
  return writeProxy(true, server);
}

ProxyOutcome disableSystemProxy(std::string_view /*server*/, const std::string& /*record*/) {
  return writeProxy(false, {});
}

}  // namespace zanvi::os
