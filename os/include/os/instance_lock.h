#pragma once

// One running instance per user session.
// Windows: named mutexes. Linux: an flock()ed file in $XDG_RUNTIME_DIR
// (a per-user file under /tmp when that is unset); the lock ends with the
// process, however it ends.

#include <optional>
#include <string_view>

namespace zanvi::os {

class InstanceLock {
 public:
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // nullopt when another process holds the lock of this name.
  static std::optional<InstanceLock> acquire(std::string_view name);

 private:
  InstanceLock() = default;
#ifdef _WIN32
  void* handles_[2] = {nullptr, nullptr};
#else
  int fd_ = -1;
#endif
};

}  // namespace zanvi::os
