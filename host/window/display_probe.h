#pragma once

#include <optional>
#include <string>

namespace zanvi::host {

// Why no window can be opened, or nullopt when a display seems reachable: the platform named
// in QT_QPA_PLATFORM is trusted; otherwise a Wayland or X11 display must be set and, when it
// is local, its socket must accept a connection. Checked before Qt, which aborts without one.
std::optional<std::string> missingDisplay();

}  // namespace zanvi::host
