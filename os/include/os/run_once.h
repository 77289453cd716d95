#pragma once

// A command that runs once at the user's next logon.
// Windows: a value under HKCU\...\RunOnce. Linux: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<entry>.desktop); the program it starts is
// expected to remove the entry again when it runs.

#include <string>
#include <string_view>
#include <vector>

namespace zanvi::os {

// The entry that switches a stale system proxy off at the next logon.
#ifdef _WIN32
inline constexpr std::string_view kClearProxyRunOnceEntry = "ZanviVPN-ClearProxy";
#else
inline constexpr std::string_view kClearProxyRunOnceEntry = "zanvivpn-clear-proxy";
#endif

bool setRunOnce(std::string_view entry, const std::string& program,
                const std::vector<std::string>& arguments);
bool deleteRunOnce(std::string_view entry);
bool runOnceExists(std::string_view entry);

}  // namespace zanvi::os
