#include "os/elevation.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "win_util.h"

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::os {

bool isElevated() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return false;
  }
  win32::Handle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

ElevatedRun runElevated(const std::string& program, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) {
  const std::wstring file = win32::widen(program);
  std::wstring parameters;
  for (const auto& argument : arguments) {
    if (!parameters.empty()) {
      parameters += L' ';
    }
    parameters += win32::quoteArgument(win32::widen(argument));
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No shell message box for a program that cannot start: the caller reports it in its own
  // words, and a box nobody sees would hold the call until someone closes it.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_HIDE;

  // The shell may use COM; the thread is ours only for this call.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const BOOL ok = ::ShellExecuteExW(&info);
  const DWORD error = ::GetLastError();
  if (SUCCEEDED(com)) {
    ::CoUninitialize();
  }

  ElevatedRun run;
  if (!ok) {
    run.outcome = error == ERROR_CANCELLED ? ElevatedRun::Outcome::cancelled
                                           : ElevatedRun::Outcome::failedToStart;
    return run;
  }
  run.outcome = ElevatedRun::Outcome::finished;
  if (info.hProcess == nullptr) {
    run.exitCode = 1;  // started, but nothing to wait on: not known to have succeeded
    return run;
  }
  win32::Handle process(info.hProcess);
  switch (::WaitForSingleObject(process.get(), win32::toWaitMs(limit.count()))) {
    case WAIT_OBJECT_0: {
      DWORD code = 1;
      ::GetExitCodeProcess(process.get(), &code);
      run.exitCode = static_cast<int>(code);
      break;
    }
    case WAIT_TIMEOUT:
      // Its exit code would read STILL_ACTIVE (259), which is no result.
      run.outcome = ElevatedRun::Outcome::timedOut;
      break;
    default:
      run.exitCode = 1;  // the wait failed: not known to have succeeded
      break;
  }
  return run;
}

}  // namespace zanvi::os
