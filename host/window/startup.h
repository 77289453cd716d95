#pragma once

// The host's steps before any window: the windowless proxy repair started at logon, and the
// single-instance test that decides whether this start repairs a stale proxy.

#include <optional>
#include <string_view>

#include "host/desktop_vless/host_config.h"
#include "os/instance_lock.h"

namespace zanvi::host {

inline constexpr std::string_view kInstanceLockName = "ZanviVPN-App";
inline constexpr std::string_view kClearStaleProxySwitch = "--clear-stale-proxy";

// The switch counts anywhere on the command line, also inside another argument.
bool hasClearStaleProxySwitch(int argc, const char* const* argv);

// The windowless mode: when no host runs in this session, switch off a proxy a crashed run
// left on. Always exit code 0.
int runClearStaleProxyMode(const HostConfig& config);

// Takes the single-instance lock, held until the process ends. The first instance repairs a
// stale proxy; a second one (nullopt) leaves the proxy alone and still opens its window.
std::optional<os::InstanceLock> claimInstance(const HostConfig& config);
// The lock alone: a windowed start has its host module repair the proxy (HostSession).
std::optional<os::InstanceLock> takeInstanceLock();

}  // namespace zanvi::host
