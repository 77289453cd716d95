// The main window's title-bar theme, minimum track size and session end, through a subclassed
// window procedure. The toolkit keeps its own procedure and its own use of the window's user
// data; this hook finds its state through a window property and passes every message on.

#include "os/window_chrome.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "registry.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "user32.lib")
#endif

namespace zanvi::os {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr wchar_t kStateProperty[] = L"ZanviVPN.WindowChrome";

using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using DpiForWindow = UINT(WINAPI*)(HWND);

// Looked up at run time: dwmapi.dll only from the system folder, GetDpiForWindow only where
// user32 offers it (Windows 10 1607 on).
SetWindowAttribute setWindowAttribute() {
  static const auto function = [] {
    HMODULE dwm = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return dwm ? reinterpret_cast<SetWindowAttribute>(
                     reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmSetWindowAttribute")))
               : nullptr;
  }();
  return function;
}

// Without GetDpiForWindow the process cannot be per-monitor aware either: the system scales it.
UINT dpiOfWindow(HWND window) {
  static const auto function = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = function ? function(window) : 0;
  return dpi != 0 ? dpi : kBaseDpi;
}

LRESULT CALLBACK chromeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

struct WindowChrome::State {
  HWND window = nullptr;  // null once the window is gone
  WNDPROC original = nullptr;
  WindowChromeEvents events;
  UINT dpi = 0;           // from the last WM_DPICHANGED; 0: ask the window
  bool orphaned = false;  // the owner went while another hook sat above this one

  void applyTheme() const {
    const auto dark = applyTitleBarTheme(reinterpret_cast<NativeWindow>(window));
    if (dark && events.themeApplied) {
      const auto report = events.themeApplied;  // the callback may end this object
      report(*dark);
    }
  }

  // Puts the original procedure back; false when another hook now sits above this one.
  bool unhook() {
    if (::GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&chromeProcedure)) {
      return false;
    }
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    ::RemovePropW(window, kStateProperty);
    window = nullptr;
    return true;
  }
};

namespace {

bool isThemeChange(UINT message, LPARAM lParam) {
  if (message == WM_DWMCOLORIZATIONCOLORCHANGED) {
    return true;
  }
  const auto* area = reinterpret_cast<const wchar_t*>(lParam);
  return message == WM_SETTINGCHANGE && area != nullptr &&
         std::wcscmp(area, L"ImmersiveColorSet") == 0;
}

LRESULT CALLBACK chromeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = static_cast<WindowChrome::State*>(::GetPropW(window, kStateProperty));
  if (state == nullptr) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  const WNDPROC original = state->original;
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The toolkit's limits first (its own minimum, the maximum); then never below ours.
      const LRESULT result = ::CallWindowProcW(original, window, message, wParam, lParam);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const WindowSize least = minimumTrackSize(state->dpi ? state->dpi : dpiOfWindow(window));
      info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, least.width);
      info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, least.height);
      return result;
    }
    case WM_DPICHANGED:
      // The new DPI holds from here on, also for the resize the toolkit does next.
      state->dpi = LOWORD(wParam);
      break;
    case WM_ENDSESSION:
      if (wParam != FALSE && state->events.sessionEnding) {
        const auto ending = state->events.sessionEnding;  // the callback may end this object
        ending();
      }
      break;
    case WM_NCDESTROY:
      // The last message: put the original back where ours is still the window's own, and
      // let go of the window either way.
      state->unhook();
      ::RemovePropW(window, kStateProperty);
      state->window = nullptr;
      if (state->orphaned) {
        delete state;
      }
      return ::CallWindowProcW(original, window, message, wParam, lParam);
    default:
      if (isThemeChange(message, lParam)) {
        state->applyTheme();
      }
      break;
  }
  return ::CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

std::optional<bool> appsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, win32::kPersonalizeKey, L"AppsUseLightTheme",
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value != 0;
}

std::optional<bool> applyTitleBarTheme(NativeWindow window) {
  const auto light = appsUseLightTheme();
  const auto setAttribute = setWindowAttribute();
  if (!light || setAttribute == nullptr) {
    return std::nullopt;
  }
  const BOOL dark = *light ? FALSE : TRUE;
  if (FAILED(setAttribute(reinterpret_cast<HWND>(window), kImmersiveDarkModeAttribute, &dark,
                          sizeof dark))) {
    return std::nullopt;
  }
  return dark != FALSE;
}

WindowChrome::WindowChrome(NativeWindow window, WindowChromeEvents events) {
  HWND handle = reinterpret_cast<HWND>(window);
  if (!::IsWindow(handle) ||
      ::GetWindowThreadProcessId(handle, nullptr) != ::GetCurrentThreadId() ||
      ::GetPropW(handle, kStateProperty) != nullptr) {
    return;
  }
  auto* state = new State{handle, nullptr, std::move(events)};
  if (!::SetPropW(handle, kStateProperty, state)) {
    delete state;
    return;
  }
  state->original = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&chromeProcedure)));
  if (state->original == nullptr) {
    ::RemovePropW(handle, kStateProperty);
    delete state;
    return;
  }
  state_ = state;
  state_->applyTheme();
}

WindowChrome::~WindowChrome() {
  if (state_ == nullptr) {
    return;
  }
  if (state_->window == nullptr || state_->unhook()) {
    delete state_;
    return;
  }
  // Another hook holds our procedure as its original: stay in the chain, silent, until the
  // window goes (WM_NCDESTROY frees the state then).
  state_->events = {};
  state_->orphaned = true;
}

bool WindowChrome::attached() const {
  return state_ != nullptr && state_->window != nullptr;
}

}  // namespace zanvi::os
