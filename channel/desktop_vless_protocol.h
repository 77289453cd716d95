#pragma once

// The desktop channel's vocabulary, spoken by the app and the host alike: one spelling of the
// channel's name, its methods and its events, so that a rename cannot leave one end behind.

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
}  // namespace method

// Events the host pushes to the app.
namespace event {
inline constexpr std::string_view kLog = "log";
inline constexpr std::string_view kExited = "exited";
}  // namespace event

}  // namespace zanvi::channel::desktop_vless
