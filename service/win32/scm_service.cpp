// Running as the Windows service: the dispatcher connection, ServiceMain, the
// control handler and the status reports.

#include <windows.h>

#include <mutex>

#include "os/process_info.h"
#include "service/exit_codes.h"
#include "service/service_control.h"
#include "service/service_run.h"
#include "service/win32/scm_names.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::service {

namespace {

// Before anything else runs, libraries load only from the system folder and
// the program's own: a DLL planted in the working folder or on PATH is never
// picked up by a program that runs as SYSTEM.
const bool kLibrariesRestricted =
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_APPLICATION_DIR) != 0;

// The process-wide record reported to the manager; both the service thread
// and the dispatcher's thread report, so one lock guards it.
struct Reporter {
  std::mutex lock;
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, NO_ERROR, 0, 0, 0};
  DWORD checkPoint = 1;

  // `pending` reports take the next check point; the others report 0.
  void report(DWORD state, DWORD accepted, DWORD exitCode, DWORD waitHint) {
    std::lock_guard guard(lock);
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCurrentState = state;
    status.dwControlsAccepted = accepted;
    status.dwWin32ExitCode = exitCode;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = pending ? checkPoint++ : 0;
    status.dwWaitHint = waitHint;
    ::SetServiceStatus(handle, &status);
  }
};

constexpr DWORD kAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;

Reporter reporter;
// Never freed: detached connection workers may still look at it while the
// process ends.
ServiceState* serviceState = nullptr;

DWORD WINAPI controlHandler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      reporter.report(SERVICE_STOP_PENDING, kAccepted, NO_ERROR, 10000);
      if (serviceState != nullptr) {
        serviceState->stop.set();
      }
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI serviceMain(DWORD, LPWSTR*) {
  reporter.handle = ::RegisterServiceCtrlHandlerExW(kServiceName, controlHandler, nullptr);
  if (reporter.handle == nullptr) {
    return;
  }
  reporter.report(SERVICE_START_PENDING, 0, NO_ERROR, 5000);
  const ServicePaths paths = ServicePaths::forProgram(os::currentExecutablePath());
  serviceState = new ServiceState(paths, SystemInternetBlock(paths.coreProgram));
  runServiceBody(*serviceState, [] { reporter.report(SERVICE_RUNNING, kAccepted, NO_ERROR, 0); });
  reporter.report(SERVICE_STOPPED, 0, NO_ERROR, 0);
}

// Whether the dispatcher connection was made (the service has then already run).
bool ranUnderDispatcher = false;

}  // namespace

// The manager's start cannot be told apart beforehand: the connection to the
// dispatcher is tried, and it fails at once for a start by hand. When it
// succeeds it returns only after the service has stopped.
bool startedByServiceManager() {
  static wchar_t name[] = L"ZanviVPN";
  SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
  ranUnderDispatcher = ::StartServiceCtrlDispatcherW(table) != 0;
  return ranUnderDispatcher;
}

int runAsService() {
  return kExitOk;
}

}  // namespace zanvi::service
