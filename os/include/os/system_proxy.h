#pragma once

// The per-user system proxy setting.
// Windows: HKCU Internet Settings "ProxyEnable"/"ProxyServer", then the
// WinINet refresh. Linux: GNOME's GSettings schema org.gnome.system.proxy
// (the mode with the http, https and socks hosts and ports).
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
  bool enabled = false;  // Linux: mode "manual"
  std::string server;    // empty when no server is set
};

ProxyOutcome readSystemProxy(SystemProxyState& out);

// `record` names a file in the client's data folder for what the setting held
// before the client switched it on; it outlives the process, so a later run
// can still put that back after a crash. Other parts of the setting (bypass
// list, automatic configuration address) are never touched.
//
// Windows keeps no record: on sets ProxyEnable 1 and ProxyServer, off sets
// ProxyEnable 0 and leaves ProxyServer as it is.
// Linux: on first keeps the mode and the addresses it replaces in `record`
// (failing, with nothing changed, when that cannot be written), then points
// every scheme at `server` and sets the mode "manual". Off puts back the kept
// value of each key that still points at `server` (the mode only while the
// whole setting does) and leaves a key that points elsewhere alone.
ProxyOutcome enableSystemProxy(std::string_view server, const std::string& record);
ProxyOutcome disableSystemProxy(std::string_view server, const std::string& record);

}  // namespace zanvi::os
