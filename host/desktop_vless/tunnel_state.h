#pragma once

// What the host has running: touched only on the serial worker under its run
// lock, or by the channel shutdown under the same lock.

#include <optional>

#include "os/child_process.h"
#include "os/message_pipe.h"

namespace zanvi::host {

struct TunnelState {
  os::ChildProcess proxyCore;  // ProxyCoreProcess
  os::ChildProcess directTun;  // DirectTunProcess
  bool proxyEnabledByHost = false;
  std::optional<os::PipeConnection> servicePipe;  // open while the service runs our tunnel
};

// The outcome of one connect.
struct Result {
  bool ok = false;
  std::string code;
  std::string message;

  static Result success() { return {true, {}, {}}; }
  static Result failure(std::string_view code, std::string message) {
    return {false, std::string(code), std::move(message)};
  }
};

}  // namespace zanvi::host
