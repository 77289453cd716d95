// On Linux the desktop does all of this: the window manager draws the title bar after the
// desktop's theme, the toolkit keeps the minimum size in logical pixels, and the session end
// arrives as a signal or the session manager's quit (host/window/session_end.*). Nothing here
// touches the window.

#include "os/window_chrome.h"

namespace zanvi::os {

std::optional<bool> appsUseLightTheme() {
  return std::nullopt;
}

std::optional<bool> applyTitleBarTheme(NativeWindow) {
  return std::nullopt;
}

struct WindowChrome::State {};

WindowChrome::WindowChrome(NativeWindow, WindowChromeEvents) {}

WindowChrome::~WindowChrome() = default;

bool WindowChrome::attached() const {
  return false;
}

}  // namespace zanvi::os
