#pragma once

// The system proxy pointed at the proxy core, and its repair after a crash.

#include "host/desktop_vless/host_config.h"
#include "host/desktop_vless/tunnel_state.h"
#include "os/system_proxy.h"

namespace zanvi::host {

// The proxy string an older release used; still cleared as ours.
inline constexpr std::string_view kLegacyProxyServer =
    "http=127.0.0.1:10809;https=127.0.0.1:10809;socks=127.0.0.1:10808";

// Switches the proxy on (to the core's mixed inbound) or off, and writes or
// removes the run-once cleanup. Off puts back what on found, where the setting
// still points at the core (see os/system_proxy.h). Errors of the setting are
// not fatal: the flag follows the request and the outcome is only returned.
os::ProxyOutcome SetSystemProxy(const HostConfig& config, TunnelState& state, bool on);

// Switches off a proxy that a crashed run left pointing at the core, putting
// back what that run found; a proxy somebody else set is left alone. The
// run-once cleanup is removed either way.
void ClearStaleProxy(const HostConfig& config);

}  // namespace zanvi::host
