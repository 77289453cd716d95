#include "host/window/startup.h"

#include <cstring>

#include "host/desktop_vless/system_proxy.h"

namespace zanvi::host {

bool hasClearStaleProxySwitch(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && std::strstr(argv[i], kClearStaleProxySwitch.data()) != nullptr) {
      return true;
    }
  }
  return false;
}

int runClearStaleProxyMode(const HostConfig& config) {
  // A running host owns the proxy; the lock taken here for the test ends at once.
  if (!os::InstanceLock::acquire(kInstanceLockName)) {
    return 0;
  }
  ClearStaleProxy(config);
  return 0;
}

std::optional<os::InstanceLock> takeInstanceLock() {
  return os::InstanceLock::acquire(kInstanceLockName);
}

std::optional<os::InstanceLock> claimInstance(const HostConfig& config) {
  auto lock = takeInstanceLock();
  if (lock) {
    ClearStaleProxy(config);
  }
  return lock;
}

}  // namespace zanvi::host
