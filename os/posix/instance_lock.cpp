/*
 * Lets one holder at a time own a name, through an exclusive flock on a file in the runtime folder
 * or, without one, in /tmp. The lock lasts as long as the descriptor, which moves along with the
 * object and is closed by its destructor.
 */
#include "os/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace zanvi::os {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

std::optional<InstanceLock> InstanceLock::acquire(std::string_view name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The /tmp name carries the user id, because that folder is shared between users.
  std::string path = runtime != nullptr && runtime[0] == '/'
                         ? std::string(runtime) + "/" + std::string(name) + ".lock"
                         : "/tmp/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return std::nullopt;
  }
  // LOCK_NB fails at once instead of waiting for the current holder.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return std::nullopt;
  }
  InstanceLock lock;
  lock.fd_ = fd;
  return lock;
}

}  // namespace zanvi::os
