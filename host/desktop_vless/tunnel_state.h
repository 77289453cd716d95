#pragma once

// What the host has running: touched only on the serial worker under its run
// lock, or by the channel shutdown under the same lock.

#include <optional>
#include <utility>

#include "host/desktop_vless/host_error.h"
#include "os/child_process.h"
#include "os/message_pipe.h"

namespace zanvi::host {

struct TunnelState {
  os::ChildProcess proxyCore;  // ProxyCoreProcess
  os::ChildProcess directTun;  // DirectTunProcess
  bool proxyEnabledByHost = false;
  std::optional<os::PipeConnection> servicePipe;  // open while the service runs our tunnel
};

// The outcome of one connect: success, or the failure to report.
struct Result {
  bool ok = false;
  HostError error;

  static Result success() { return {true, {}}; }
  static Result failure(HostError error) { return {false, std::move(error)}; }
};

}  // namespace zanvi::host
