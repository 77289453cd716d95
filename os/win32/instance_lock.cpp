// One instance per session through two named mutexes: "<name>" in the
// session's namespace and "Global\<name>" in the global one. Both are held
// until the process ends.

#include "os/instance_lock.h"

#include <utility>

#include "win_util.h"

namespace zanvi::os {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : handles_{std::exchange(other.handles_[0], nullptr),
               std::exchange(other.handles_[1], nullptr)} {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    this->~InstanceLock();
    handles_[0] = std::exchange(other.handles_[0], nullptr);
    handles_[1] = std::exchange(other.handles_[1], nullptr);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  for (void*& handle : handles_) {
    if (handle != nullptr) {
      ::CloseHandle(handle);
    }
    handle = nullptr;
  }
}

std::optional<InstanceLock> InstanceLock::acquire(std::string_view name) {
  const std::wstring local = win32::widen(name);
  HANDLE session = ::CreateMutexW(nullptr, FALSE, local.c_str());
  const DWORD sessionError = ::GetLastError();
  HANDLE global = ::CreateMutexW(nullptr, FALSE, (L"Global\\" + local).c_str());
  // A mutex we may not open belongs to a process of another user or level:
  // that counts as another instance, not as none.
  const bool first = sessionError != ERROR_ALREADY_EXISTS &&
                     (session != nullptr || sessionError != ERROR_ACCESS_DENIED);
  if (!first) {
    // A later instance keeps its handles for its whole run as well, so the
    // name stays taken while any instance lives. Deliberately never closed.
    return std::nullopt;
  }
  InstanceLock lock;
  lock.handles_[0] = session;
  lock.handles_[1] = global;
  return lock;
}

}  // namespace zanvi::os
