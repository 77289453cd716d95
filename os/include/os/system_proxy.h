#pragma once

// The per-user system proxy setting.
// Windows: HKCU Internet Settings "ProxyEnable"/"ProxyServer", then the
// WinINet refresh. Linux: GNOME's GSettings schema org.gnome.system.proxy
// (mode manual/none with the http, https and socks hosts and ports).
//
// The server is always described in the Windows form
// "http=HOST:PORT;https=HOST:PORT;socks=HOST:PORT", so callers compare one
// text on every platform.

#include <string>
#include <string_view>

namespace zanvi::os {

enum class ProxyOutcome {
  ok,
  unsupported,  // this desktop has no such setting (no GSettings schema)
  failed,       // the setting exists but could not be read or written
};

struct SystemProxyState {
  bool enabled = false;
  std::string server;  // empty when no server is set
};

ProxyOutcome readSystemProxy(SystemProxyState& out);

// Switches the proxy on with `server`, or off (the server is then left as it
// was). Other parts of the setting (bypass list, automatic configuration) are
// not touched.
ProxyOutcome writeSystemProxy(bool on, std::string_view server);

}  // namespace zanvi::os
