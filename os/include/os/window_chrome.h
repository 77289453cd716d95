#pragma once

// The main window's frame details that the UI toolkit leaves to the program.
// Windows: the title bar follows the user's app theme (HKCU ...\Themes\Personalize,
// "AppsUseLightTheme"; dark through the desktop window manager's immersive-dark-mode
// attribute) and is updated when that setting changes; the window never tracks smaller than
// kMinimumWindowSize logical pixels at its current DPI; and the end of the session
// (WM_ENDSESSION) is reported while the process may still clean up.
// Linux: the window manager draws the title bar after the desktop's own theme, the toolkit
// keeps the minimum size in logical pixels by itself, and the session end arrives as SIGTERM,
// SIGHUP or the session manager's quit (host/window/session_end.*), so every call here is a
// no-op there.

#include <cstdint>
#include <functional>
#include <optional>

namespace zanvi::os {

// A top-level window of the calling program: an HWND on Windows.
using NativeWindow = std::uintptr_t;

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

inline constexpr WindowSize kMinimumWindowSize{880, 620};
inline constexpr unsigned kBaseDpi = 96;

// kMinimumWindowSize in device pixels at `dpi`: each side times dpi / 96, rounded.
constexpr WindowSize minimumTrackSize(unsigned dpi) {
  const auto scale = [dpi](int logical) {
    return static_cast<int>((static_cast<long long>(logical) * dpi + kBaseDpi / 2) / kBaseDpi);
  };
  return {scale(kMinimumWindowSize.width), scale(kMinimumWindowSize.height)};
}

// The user's app theme: true for light, false for dark; nullopt when it cannot be read.
std::optional<bool> appsUseLightTheme();

// Makes the window's title bar dark when the app theme is dark and light otherwise. Returns
// whether it is dark now; nullopt when the theme cannot be read or the window refused the
// change, and then nothing changes.
std::optional<bool> applyTitleBarTheme(NativeWindow window);

struct WindowChromeEvents {
  // The session really ends (WM_ENDSESSION with TRUE): the process is ended soon after this
  // returns, so whatever must stop has to stop before then, on this thread.
  std::function<void()> sessionEnding = {};
  // Optional: after each title-bar change, with whether it is dark now.
  std::function<void(bool dark)> themeApplied = {};
};

// Hooks one window for as long as this object lives (Windows: subclasses its window
// procedure; every message still reaches the original procedure). Applies the title-bar
// theme at once and again whenever the theme changes. Create and destroy it on the thread that
// owns the window.
class WindowChrome {
 public:
  WindowChrome(NativeWindow window, WindowChromeEvents events);
  ~WindowChrome();
  WindowChrome(const WindowChrome&) = delete;
  WindowChrome& operator=(const WindowChrome&) = delete;

  // False when the window could not be hooked (not a window of this thread, or on Linux) or
  // has been destroyed since.
  bool attached() const;

  struct State;

 private:
  State* state_ = nullptr;
};

}  // namespace zanvi::os
