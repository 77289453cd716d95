#pragma once

// The desktop channel's vocabulary, spoken by the app and the host alike: one spelling of the
// channel's name, its methods, its events and its error codes, so that a rename cannot leave
// one end behind.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zanvi::channel::desktop_vless {

inline constexpr std::string_view kChannelName = "da.devezuvi.ved/desktop_vless";

// Methods the app calls on the host.
namespace method {
inline constexpr std::string_view kConnect = "connect";
inline constexpr std::string_view kDisconnect = "disconnect";
inline constexpr std::string_view kStats = "stats";
inline constexpr std::string_view kProbeTcp = "probe.tcp";
inline constexpr std::string_view kHelperStatus = "helper.status";
inline constexpr std::string_view kHelperInstall = "helper.install";
inline constexpr std::string_view kNetworkCheck = "network.check";
inline constexpr std::string_view kNetworkStopVpn = "network.stopVpn";
inline constexpr std::string_view kAppsList = "apps.list";
inline constexpr std::string_view kAppsIcon = "apps.icon";
// The kill switch's block, held by the service: whether it is in force (true, false, or null
// without a service to ask), and lifting it (true when none remains).
inline constexpr std::string_view kKillSwitchStatus = "killswitch.status";
inline constexpr std::string_view kKillSwitchLift = "killswitch.lift";
}  // namespace method

// The arguments of "connect" beside "config" and "tunnel": the kill switch, and whether it lets
// the local network through.
inline constexpr std::string_view kKillSwitchArg = "killSwitch";
inline constexpr std::string_view kKillSwitchLanArg = "killSwitchLan";

// Events the host pushes to the app.
namespace event {
inline constexpr std::string_view kLog = "log";
inline constexpr std::string_view kExited = "exited";
}  // namespace event

// The codes of the host's error replies; the app picks its text by them.
enum class ErrorCode {
  badArgs,             // a call without what it needs
  needsAdmin,          // full-tunnel mode without the service and without elevation
  configWriteFailed,   // the core's configuration could not be written
  coreStartFailed,     // the proxy core did not start or did not survive
  serviceUnavailable,  // the service is not running or does not answer
  tunStartFailed,      // the service (or the direct start) could not start the TUN core
  helperFailed,        // the service's installation failed or was declined
};

// The codes as they travel, in ErrorCode's order.
inline constexpr std::array<std::string_view, 7> kErrorCodeWords = {
    "bad_args",          "needs_admin",         "config_write_failed",
    "core_start_failed", "service_unavailable", "tun_start_failed",
    "helper_failed"};

constexpr std::string_view wireCode(ErrorCode code) {
  return kErrorCodeWords[static_cast<std::size_t>(code)];
}

// The code a reply carries; none for a word this side does not know.
constexpr std::optional<ErrorCode> errorCodeOf(std::string_view word) {
  for (std::size_t i = 0; i < kErrorCodeWords.size(); ++i) {
    if (kErrorCodeWords[i] == word) {
      return static_cast<ErrorCode>(i);
    }
  }
  return std::nullopt;
}

// The message of a "helper.install" error when the user declined the elevation prompt.
inline constexpr std::string_view kInstallCancelled = "cancelled";

}  // namespace zanvi::channel::desktop_vless
