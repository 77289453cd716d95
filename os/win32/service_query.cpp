// The service control manager's record of one service: its program (from the
// configuration) and, while it runs, its process id (from the extended status).

#include "os/service_query.h"

#include <vector>

#include "win_util.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::os {

namespace {

struct ScHandle {
  SC_HANDLE handle;
  ~ScHandle() {
    if (handle != nullptr) {
      ::CloseServiceHandle(handle);
    }
  }
};

// The program of a configured command line: the quoted part when it starts
// with a quote (to the end without a closing one), else the whole text.
std::wstring programOf(const std::wstring& binaryPath) {
  if (binaryPath.size() > 1 && binaryPath.front() == L'"') {
    const auto close = binaryPath.find(L'"', 1);
    return binaryPath.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  }
  return binaryPath;
}

}  // namespace

ServiceInfo queryService(std::string_view name) {
  ServiceInfo info;
  ScHandle manager{::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
  if (manager.handle == nullptr) {
    return info;
  }
  ScHandle service{::OpenServiceW(manager.handle, win32::widen(name).c_str(),
                                  SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS)};
  if (service.handle == nullptr) {
    return info;
  }
  DWORD needed = 0;
  ::QueryServiceConfigW(service.handle, nullptr, 0, &needed);
  if (needed == 0) {
    return info;
  }
  std::vector<unsigned char> buffer(needed, 0);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!::QueryServiceConfigW(service.handle, config, needed, &needed) ||
      config->lpBinaryPathName == nullptr) {
    return info;
  }
  info.programPath = win32::narrow(programOf(config->lpBinaryPathName));
  info.installed = !info.programPath.empty();

  SERVICE_STATUS_PROCESS status{};
  DWORD size = 0;
  if (info.installed &&
      ::QueryServiceStatusEx(service.handle, SC_STATUS_PROCESS_INFO,
                             reinterpret_cast<BYTE*>(&status), sizeof status, &size) &&
      status.dwCurrentState == SERVICE_RUNNING) {
    info.pid = status.dwProcessId;
  }
  return info;
}

}  // namespace zanvi::os
