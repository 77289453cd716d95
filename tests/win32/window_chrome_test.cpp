// The main window's chrome on a plain Win32 window: the minimum track size at the window's
// DPI, the title bar after the app theme and its live changes, the session end, and unhooking.

#include <windows.h>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "os/win32/registry.h"
#include "os/window_chrome.h"

namespace zanvi::os {
namespace {

// A top-level window of this thread with the default window procedure.
class PlainWindow {
 public:
  PlainWindow() {
    // The static local registers the class on the first construction only. Later windows reuse the
    // atom, since registering the same name again in one process fails.
    static const ATOM windowClass = [] {
      WNDCLASSEXW description{};
      description.cbSize = sizeof description;
      description.lpfnWndProc = ::DefWindowProcW;
      description.hInstance = ::GetModuleHandleW(nullptr);
      description.lpszClassName = L"ZanviChromeTestWindow";
      return ::RegisterClassExW(&description);
    }();
    // Without WS_VISIBLE the window never shows, yet messages sent to it still reach its
    // procedure.
    window_ =
        ::CreateWindowExW(0, MAKEINTATOM(windowClass), L"Zanvi VPN", WS_OVERLAPPEDWINDOW, 10, 10,
                          400, 300, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  // A copy would hold the same handle and destroy the window twice.
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;
  ~PlainWindow() { destroy(); }

  HWND get() const { return window_; }
  NativeWindow native() const { return reinterpret_cast<NativeWindow>(window_); }
  // A test may call this early; clearing the handle turns the destructor's later call into a
  // no-op.
  void destroy() {
    if (window_ != nullptr) {
      ::DestroyWindow(window_);
      window_ = nullptr;
    }
  }

 private:
  HWND window_ = nullptr;
};

// Sets (or, with nullopt, removes) "AppsUseLightTheme" and puts the old state back.
class ScopedAppTheme {
 public:
  // The initializer reads the old state before the body overwrites it.
  explicit ScopedAppTheme(std::optional<DWORD> value) : old_(read()) { set(value); }
  ~ScopedAppTheme() { set(old_); }
  // Static, so that a test can change the value midway while its object still holds the state to
  // restore.
  static void set(std::optional<DWORD> value) {
    if (value) {
      ::RegSetKeyValueW(HKEY_CURRENT_USER, win32::kPersonalizeKey, kValue, REG_DWORD, &*value,
                        sizeof *value);
    } else {
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, win32::kPersonalizeKey, kValue);
    }
  }

 private:
  static constexpr wchar_t kValue[] = L"AppsUseLightTheme";
  // A missing value comes back as nullopt, which set() turns into a delete, so restoring also
  // works where no value existed.
  static std::optional<DWORD> read() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, win32::kPersonalizeKey, kValue, RRF_RT_REG_DWORD, nullptr,
                       &value, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return value;
  }
  std::optional<DWORD> old_;
};

// `prefilled` is the minimum already in the structure when the message arrives. The window belongs
// to the calling thread, so SendMessageW returns only after its procedure has filled `info`.
WindowSize minimumAsked(HWND window, POINT prefilled = {0, 0}) {
  MINMAXINFO info{};
  info.ptMinTrackSize = prefilled;
  ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return {static_cast<int>(info.ptMinTrackSize.x), static_cast<int>(info.ptMinTrackSize.y)};
}

void sendDpiChange(HWND window, WORD dpi) {
  // The suggested rectangle scales a 1280x720 window from 96 DPI: at 192 it is 2560x1440, still
  // placed at 10,10.
  RECT suggested{10, 10, 10 + 1280 * dpi / 96, 10 + 720 * dpi / 96};
  ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

TEST(WindowChrome, MinimumTrackSizeIsTheLogicalMinimumScaledAndRounded) {
  const struct {
    unsigned dpi;
    WindowSize size;
  } cases[] = {
      {96, {880, 620}},    {120, {1100, 775}}, {144, {1320, 930}},
      {192, {1760, 1240}}, {100, {917, 646}},  {110, {1008, 710}},
  };
  // The rows at 100 and 110 DPI pin rounding to nearest: 880 * 100 / 96 = 916.67 gives 917, while
  // 880 * 110 / 96 = 1008.33 gives 1008.
  for (const auto& c : cases) {
    EXPECT_EQ(minimumTrackSize(c.dpi), c.size) << c.dpi;
  }
}

TEST(WindowChrome, WindowTracksNoSmallerThanTheMinimumAtItsDpi) {
  PlainWindow window;
  ASSERT_NE(window.get(), nullptr);
  WindowChrome chrome(window.native(), {});
  ASSERT_TRUE(chrome.attached());

  // A fresh prefix runs at 96 DPI.
  EXPECT_EQ(minimumAsked(window.get()), (WindowSize{880, 620}));
  sendDpiChange(window.get(), 192);
  EXPECT_EQ(minimumAsked(window.get()), (WindowSize{1760, 1240}));
  // A larger minimum of the window's own procedure stands.
  EXPECT_EQ(minimumAsked(window.get(), {2000, 1300}), (WindowSize{2000, 1300}));
  // Going back down shows that the minimum follows the current DPI and does not stay at the
  // largest one seen.
  sendDpiChange(window.get(), 96);
  EXPECT_EQ(minimumAsked(window.get()), (WindowSize{880, 620}));
}

TEST(WindowChrome, SessionEndIsReportedOnlyWhenTheSessionReallyEnds) {
  PlainWindow window;
  int endings = 0;
  // The callback holds `endings` by reference, so the counter is declared before the chrome and
  // outlives it.
  WindowChrome chrome(window.native(), {.sessionEnding = [&] { ++endings; }});
  ASSERT_TRUE(chrome.attached());

  ::SendMessageW(window.get(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  ::SendMessageW(window.get(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // cancelled
  // The query only asks whether the session may end, and a WM_ENDSESSION with FALSE says that it
  // will not, so neither may count.
  EXPECT_EQ(endings, 0);
  ::SendMessageW(window.get(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(endings, 1);
}

TEST(WindowChrome, TitleBarFollowsTheAppThemeAndItsChanges) {
  // The value must be in place before the chrome attaches, because attaching already applies the
  // theme. Declared first, it is also restored last, after chrome and window are gone.
  ScopedAppTheme dark(0);
  EXPECT_EQ(appsUseLightTheme(), false);
  PlainWindow window;
  std::vector<bool> applied;
  WindowChrome chrome(window.native(),
                      {.themeApplied = [&](bool isDark) { applied.push_back(isDark); }});
  ASSERT_TRUE(chrome.attached());
  ASSERT_EQ(applied, std::vector<bool>{true}) << "the dark title bar was not set on attaching";

  // Writing the registry sends the window nothing. The value already says light when the unrelated
  // "Environment" message arrives, so a chrome reacting to every setting change would add an entry
  // here.
  ScopedAppTheme::set(1);
  ::SendMessageW(window.get(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
  EXPECT_EQ(applied, std::vector<bool>{true}) << "an unrelated setting changed the title bar";
  ::SendMessageW(window.get(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(applied, (std::vector<bool>{true, false}));
  // Back to dark, this time announced by the colorization message instead of a setting change.
  ScopedAppTheme::set(0);
  ::SendMessageW(window.get(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  EXPECT_EQ(applied, (std::vector<bool>{true, false, true}));

  // Without the value nothing changes.
  ScopedAppTheme::set(std::nullopt);
  EXPECT_EQ(appsUseLightTheme(), std::nullopt);
  EXPECT_EQ(applyTitleBarTheme(window.native()), std::nullopt);
  ::SendMessageW(window.get(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  // The count stays at three: the message that applied a theme before adds no entry once the value
  // is gone.
  EXPECT_EQ(applied.size(), 3u);
}

TEST(WindowChrome, UnhookingRestoresTheWindowProcedureAndSurvivesTheWindow) {
  PlainWindow window;
  const LONG_PTR own = ::GetWindowLongPtrW(window.get(), GWLP_WNDPROC);
  int endings = 0;
  {
    WindowChrome chrome(window.native(), {.sessionEnding = [&] { ++endings; }});
    ASSERT_TRUE(chrome.attached());
    EXPECT_NE(::GetWindowLongPtrW(window.get(), GWLP_WNDPROC), own);
    // A second chrome on a hooked window stays unattached. It is destroyed before the first, and
    // the window must have its own procedure back after both.
    WindowChrome second(window.native(), {});
    EXPECT_FALSE(second.attached()) << "a window is hooked once";
  }
  EXPECT_EQ(::GetWindowLongPtrW(window.get(), GWLP_WNDPROC), own);
  ::SendMessageW(window.get(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(endings, 0);

  // A window that was unhooked can be hooked again.
  WindowChrome chrome(window.native(), {});
  ASSERT_TRUE(chrome.attached());
  // Here the window goes before its chrome, the reverse of the usual destruction order, so the
  // chrome must notice and its destructor must cope with a dead window.
  window.destroy();
  EXPECT_FALSE(chrome.attached());

  WindowChrome none(0, {});
  EXPECT_FALSE(none.attached());
}

}  // namespace
}  // namespace zanvi::os
