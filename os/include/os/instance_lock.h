#pragma once

// One running instance per user session.
// Windows: named mutexes. Linux: an flock()ed file in $XDG_RUNTIME_DIR, or in
// the user's data folder when that is unset or not the user's own; the lock
// ends with the process, however it ends. A lock file or folder that another
// user controls (or a link in its place) is never used.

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

  // nullopt when another process holds the lock of this name, or when no
  // lock file of the user's own can be had.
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
