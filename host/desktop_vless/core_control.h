#pragma once

// Connecting, disconnecting and watching: everything that starts or stops the
// cores, the system proxy or the service pipe. Runs only on the serial worker
// under its run lock (or in the shutdown path under the same lock).

#include <string>

#include "host/desktop_vless/host_config.h"
#include "host/desktop_vless/tunnel_state.h"

namespace zanvi::host {

// What the app's kill switch asks of a full-tunnel connect.
struct KillSwitch {
  bool on = false;
  bool allowLan = false;
};

// Ends whatever ran, writes the configuration, starts the proxy core and then
// either the system proxy (proxy mode) or the tunnel. A failure leaves
// nothing running (but a kill switch's block, which stays up until lifted).
Result Connect(const HostConfig& config, TunnelState& state, const std::string& configText,
               bool tunnel, KillSwitch killSwitch = {});

// The service's tunnel, the direct tunnel core, the system proxy and the
// proxy core, in that order.
void StopAll(const HostConfig& config, TunnelState& state);

struct HealthReport {
  std::string failure;  // empty while all is well
  int exitCode = -1;
};

// Looks for a broken service connection, an exit notice or a core that has
// ended; on any of them stops everything and describes it.
HealthReport PollHealth(const HostConfig& config, TunnelState& state);

}  // namespace zanvi::host
