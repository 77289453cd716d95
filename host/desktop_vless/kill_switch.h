#pragma once

// The host's part of the kill switch: what a full-tunnel start asks the service to let through
// while it blocks the internet, and asking the service whether a block is in force or to lift
// it (a Disconnect, the switch turned off, an app started after a crash).

#include <optional>
#include <string>

#include "core_launch/internet_block.h"
#include "host/desktop_vless/host_config.h"

namespace zanvi::host {

// The exceptions for the configuration `configText`: the addresses of the server its proxy
// outbound dials (resolved when it names a host) and, when `allowLan`, the local network;
// nullopt when the server has no address, for then nothing could reach it once blocked.
std::optional<core_launch::BlockExceptions> KillSwitchExceptions(const std::string& configText,
                                                                 bool allowLan);

// Whether the service holds a block; nullopt when the service is not there to ask.
std::optional<bool> QueryBlock(const HostConfig& config);
// Asks the service to lift its block; true when none remains (or no service could hold one).
bool LiftBlock(const HostConfig& config);

}  // namespace zanvi::host
