#pragma once

// The host's side of the tunnel service: is it installed beside us and
// running, the pipe that asks it for the tunnel, the direct start when we are
// elevated without it, the helper status and the elevated installation.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "channel/value.h"
#include "core_launch/internet_block.h"
#include "host/desktop_vless/host_config.h"
#include "host/desktop_vless/tunnel_state.h"

namespace zanvi::host {

struct ServiceQuery {
  bool installedBeside = false;
  std::uint32_t servicePid = 0;  // 0 unless installed beside us and running
};

struct InstallOutcome {
  bool ok = false;
  bool cancelled = false;
  std::string message;
};

ServiceQuery QueryService(const HostConfig& config);
bool IsElevated(const HostConfig& config);

// Both key the TUN core's hop into the proxy core with `tunnelKey` (core::CoreSecrets). With
// `block`, the service blocks the internet but for its exceptions until it is asked to lift it
// (kill_switch.h), whatever becomes of the tunnel.
Result StartTunnelViaService(const HostConfig& config, TunnelState& state, std::uint32_t servicePid,
                             const std::string& tunnelKey,
                             const core_launch::BlockExceptions* block = nullptr);
Result StartTunnelDirect(const HostConfig& config, TunnelState& state,
                         const std::string& tunnelKey);

// A connection to the service whose server process is `servicePid`: a process that merely made
// a pipe of that name is never talked to.
std::optional<os::PipeConnection> OpenServicePipe(const HostConfig& config,
                                                  std::uint32_t servicePid);

bool PipeWrite(os::PipeConnection& pipe, std::string_view message, std::chrono::milliseconds limit);
std::optional<std::string> PipeRead(os::PipeConnection& pipe, std::chrono::milliseconds limit);

// {"installed", "reachable", "running", "version", "bundledVersion", "outdated"}
channel::Value BuildHelperStatus(const HostConfig& config);
InstallOutcome InstallHelper(const HostConfig& config);

}  // namespace zanvi::host
