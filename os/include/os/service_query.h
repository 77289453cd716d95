#pragma once

// What the system's service manager knows about one service.
// Windows: the service control manager (configuration and extended status).
// Linux: systemd, through `systemctl show` (LoadState, ExecStart, MainPID,
// ActiveState) of the unit "<name>.service".

#include <cstdint>
#include <string>
#include <string_view>

namespace zanvi::os {

#ifdef _WIN32
inline constexpr std::string_view kTunnelServiceName = "ZanviVPN";
#else
inline constexpr std::string_view kTunnelServiceName = "zanvivpn";
#endif

struct ServiceInfo {
  bool installed = false;
  std::string programPath;  // the service's program, without arguments or quotes
  std::uint32_t pid = 0;    // its process id while it runs, else 0
};

// Never throws; a service manager that cannot be asked reads as "not installed".
ServiceInfo queryService(std::string_view name);

}  // namespace zanvi::os
