#pragma once

// What the Win32 tests share: a private temporary folder, the Wine check that
// decides the documented skips, and running a program to read its exit code.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "os/win32/win_util.h"

namespace zanvi::test {

// Wine exports this from its ntdll; Windows does not.
inline bool runningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& under = std::filesystem::temp_directory_path()) {
    for (unsigned n = ::GetTickCount() ^ ::GetCurrentProcessId();; ++n) {
      path_ = under / ("zanvi-test-" + std::to_string(n));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) {
        break;
      }
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  // A path inside, as the UTF-8 text the seam takes.
  std::string operator/(const std::string& name) const {
    return reinterpret_cast<const char*>((path_ / name).u8string().c_str());
  }

 private:
  std::filesystem::path path_;
};

inline std::string utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(os::win32::widen(path)), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A program built beside the running test (every program lands in one folder).
inline std::string besideTest(const std::string& fileName) {
  wchar_t self[1024] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, self, 1024);
  std::wstring folder(self, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return os::win32::narrow(folder) + fileName;
}

struct ProgramRun {
  std::optional<DWORD> exitCode;  // nullopt when it did not start or did not end in time
  std::string errorOutput;        // what it wrote to standard error
};

// Runs a program without a window, its standard error into a file, and waits
// up to `limit` for it (then ends it).
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit) {
  TempFolder scratch;
  const std::string errPath = scratch / "stderr.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  os::win32::Handle err(::CreateFileW(os::win32::widen(errPath).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = err.get();
  startup.hStdOutput = err.get();
  const std::wstring wideProgram = os::win32::widen(program);
  std::wstring line = os::win32::commandLine(wideProgram, arguments);
  PROCESS_INFORMATION created{};
  ProgramRun run;
  if (!::CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &created)) {
    return run;
  }
  os::win32::Handle process(created.hProcess);
  os::win32::Handle thread(created.hThread);
  if (::WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    run.exitCode = code;
  } else {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), 5000);
  }
  err.reset();
  // Standard error is in text mode: line ends arrive as CR LF.
  for (const char c : readFile(errPath)) {
    if (c != '\r') {
      run.errorOutput += c;
    }
  }
  return run;
}

// Whether the process `pid` has ended (or never existed) within `limit`.
inline bool processEnds(DWORD pid, std::chrono::milliseconds limit) {
  os::win32::Handle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  return !process ||
         ::WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

}  // namespace zanvi::test
