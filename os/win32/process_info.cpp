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

namespace {

std::optional<FileIdentity> identityOfOpened(win32::Handle file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !::GetFileInformationByHandle(file.get(), &info)) {
    return std::nullopt;
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Attributes only; every sharing mode, so a running image opens too.
win32::Handle openForIdentity(const std::wstring& path) {
  return win32::Handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  return identityOfOpened(openForIdentity(win32::widen(path)));
}

std::optional<FileIdentity> processImageIdentity(std::uint32_t pid) {
  // The image is opened by the name the system keeps for it and compared as a file: a link or
  // a second name of another program does not pass. A running image cannot be overwritten or
  // deleted, so the file found is the one the process runs (renaming it is the gap: see the
  // service's caller check).
  const std::optional<std::string> image = processImagePath(pid);
  return image ? fileIdentity(*image) : std::nullopt;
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
