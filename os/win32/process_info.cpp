#include "os/process_info.h"

#include "win_util.h"

// After <windows.h>, which it needs.
#include <psapi.h>

namespace zanvi::os {

namespace {

// Image paths are read into 1024 characters; a longer one counts as unreadable.
constexpr DWORD kPathChars = 1024;

}  // namespace

std::string currentExecutablePath() {
  wchar_t buffer[kPathChars] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, kPathChars);
  if (length == 0 || length >= kPathChars) {
    return {};
  }
  return win32::narrow({buffer, length});
}

std::optional<std::string> processImagePath(std::uint32_t pid) {
  if (pid == 0) {
    return std::nullopt;
  }
  win32::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) {
    return std::nullopt;
  }
  wchar_t buffer[kPathChars] = {};
  DWORD length = kPathChars;
  if (!::QueryFullProcessImageNameW(process.get(), 0, buffer, &length) || length == 0) {
    return std::nullopt;
  }
  return win32::narrow({buffer, length});
}

std::optional<long> residentMemoryKb() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
    return std::nullopt;
  }
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

std::optional<double> processCpuMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return std::nullopt;
  }
  // 100-nanosecond units.
  const auto units = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return (units(kernel) + units(user)) / 1e4;
}

}  // namespace zanvi::os
