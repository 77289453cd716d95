#pragma once

// The per-user registry keys the host writes.

namespace zanvi::os::win32 {

inline constexpr wchar_t kInternetSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

}  // namespace zanvi::os::win32
