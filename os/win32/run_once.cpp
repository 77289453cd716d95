// Run-once-at-logon through a value under HKCU\...\RunOnce.

#include "os/run_once.h"

#include "registry.h"
#include "win_util.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::os {

// The create call also opens a key that already exists, so a missing RunOnce key is no failure. A
// value with the same entry name is overwritten.
bool setRunOnce(std::string_view entry, const std::string& program,
                const std::vector<std::string>& arguments) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, win32::kRunOnceKey, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring line = win32::commandLine(win32::widen(program), arguments);
  // REG_SZ data is counted in bytes with its ending zero: a line of 10 characters gives (10 + 1) *
  // 2 = 22.
  const auto bytes = static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = ::RegSetValueExW(key, win32::widen(entry).c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(line.c_str()), bytes);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// False also when no such value exists, not only when deletion fails.
bool deleteRunOnce(std::string_view entry) {
  return ::RegDeleteKeyValueW(HKEY_CURRENT_USER, win32::kRunOnceKey, win32::widen(entry).c_str()) ==
         ERROR_SUCCESS;
}

// Null output pointers make this a pure presence test, whatever the value's type.
bool runOnceExists(std::string_view entry) {
  return ::RegGetValueW(HKEY_CURRENT_USER, win32::kRunOnceKey, win32::widen(entry).c_str(),
                        RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace zanvi::os
