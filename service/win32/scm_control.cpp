// install / uninstall / stop against the service control manager.

#include <windows.h>

#include <string>

#include "os/win32/win_util.h"
#include "service/exit_codes.h"
#include "service/service_control.h"
#include "service/service_error.h"
#include "service/win32/program_files.h"
#include "service/win32/scm_names.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::service {

namespace {

constexpr DWORD kStateLimitMs = 30000;
constexpr DWORD kStatePollMs = 250;
constexpr int kCreateAttempts = 40;
constexpr DWORD kCreateRetryMs = 250;

class ScHandle {
 public:
  explicit ScHandle(SC_HANDLE handle) : handle_(handle) {}
  ScHandle(const ScHandle&) = delete;
  ScHandle& operator=(const ScHandle&) = delete;
  ~ScHandle() {
    if (handle_ != nullptr) {
      ::CloseServiceHandle(handle_);
    }
  }
  SC_HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

bool queryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
  DWORD size = 0;
  return ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                sizeof status, &size) != 0;
}

bool waitForServiceState(SC_HANDLE service, DWORD wanted, DWORD limitMs) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    SERVICE_STATUS_PROCESS status{};
    if (!queryStatus(service, status)) {
      return false;
    }
    if (status.dwCurrentState == wanted) {
      return true;
    }
    if (::GetTickCount64() - start >= limitMs) {
      return false;
    }
    ::Sleep(kStatePollMs);
  }
}

// Stops the service and waits for its process to end, so a reinstall never
// rewrites the configuration under a running program.
bool stopServiceAndWait(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  if (!queryStatus(service, status)) {
    return false;
  }
  if (status.dwCurrentState == SERVICE_STOPPED) {
    return true;
  }
  os::win32::Handle process(
      status.dwProcessId != 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId) : nullptr);
  SERVICE_STATUS ignored{};
  ::ControlService(service, SERVICE_CONTROL_STOP, &ignored);
  const bool stopped = waitForServiceState(service, SERVICE_STOPPED, kStateLimitMs);
  if (process) {
    ::WaitForSingleObject(process.get(), kStateLimitMs);
  }
  return stopped;
}

std::wstring ownImagePath() {
  wchar_t buffer[1024] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, 1024);
  return length == 0 || length >= 1024 ? std::wstring() : std::wstring(buffer, length);
}

void configureRecovery(SC_HANDLE service) {
  SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(kDescription)};
  ::ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
  // Restart after 5 s, 5 s, then 30 s; the count starts again after a day.
  SC_ACTION actions[3] = {
      {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 30000}};
  SERVICE_FAILURE_ACTIONSW failure{};
  failure.dwResetPeriod = 86400;
  failure.cActions = 3;
  failure.lpsaActions = actions;
  ::ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
}

// The last install steps, for a new and for an updated service alike.
int describeAndStart(SC_HANDLE service) {
  configureRecovery(service);
  if (!::StartServiceW(service, 0, nullptr) && ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
    return Report(service_errors::StepFailed(kExitStart, "StartService", ::GetLastError()));
  }
  if (!waitForServiceState(service, SERVICE_RUNNING, kStateLimitMs)) {
    return Report(service_errors::NotRunning());
  }
  return kExitOk;
}

}  // namespace

int installService() {
  const std::wstring self = ownImagePath();
  if (!isUnderProgramFiles(self)) {
    return Report(service_errors::NotInstallable(os::win32::narrow(self)));
  }
  const std::wstring binaryPath = L"\"" + self + L"\"";

  ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) {
    return Report(service_errors::StepFailed(kExitManager, "OpenSCManager", ::GetLastError()));
  }

  SC_HANDLE created = nullptr;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 1; attempt <= kCreateAttempts; ++attempt) {
    created = ::CreateServiceW(manager.get(), kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                               binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    error = created != nullptr ? ERROR_SUCCESS : ::GetLastError();
    // An entry still marked for deletion goes away once its last handle closes.
    if (error != ERROR_SERVICE_MARKED_FOR_DELETE || attempt == kCreateAttempts) {
      break;
    }
    ::Sleep(kCreateRetryMs);
  }
  ScHandle service(created);
  if (!service && error != ERROR_SERVICE_EXISTS) {
    return Report(service_errors::StepFailed(kExitConfigure, "CreateService", error));
  }
  if (!service) {
    ScHandle existing(::OpenServiceW(manager.get(), kServiceName, SERVICE_ALL_ACCESS));
    if (!existing) {
      return Report(service_errors::StepFailed(kExitConfigure, "CreateService", ::GetLastError()));
    }
    stopServiceAndWait(existing.get());
    if (!::ChangeServiceConfigW(existing.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, kDisplayName)) {
      return Report(
          service_errors::StepFailed(kExitConfigure, "ChangeServiceConfig", ::GetLastError()));
    }
    return describeAndStart(existing.get());
  }
  return describeAndStart(service.get());
}

int removeService(bool remove) {
  ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    return kExitManager;
  }
  ScHandle service(::OpenServiceW(manager.get(), kServiceName,
                                  SERVICE_STOP | SERVICE_QUERY_STATUS | (remove ? DELETE : 0)));
  if (!service) {
    return ::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? kExitOk : kExitManager;
  }
  int code = stopServiceAndWait(service.get()) ? kExitOk : kExitNotStopped;
  if (remove && !::DeleteService(service.get())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_SERVICE_MARKED_FOR_DELETE) {
      code = Report(service_errors::StepFailed(kExitDelete, "DeleteService", error));
    }
  }
  return code;
}

}  // namespace zanvi::service
