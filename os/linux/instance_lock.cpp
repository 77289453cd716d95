#include "os/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "os/folders.h"

namespace zanvi::os {
namespace {

// The folder at `path` if only this user controls it: a real folder, not a
// link, owned by the user and writable by nobody else. -1 otherwise.
int openOwnFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// $XDG_RUNTIME_DIR, or the user's data folder when that is unset or not the
// user's own (as after su): a shared folder like /tmp would let another user
// create the lock first and hold it.
int openLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    if (int fd = openOwnFolder(runtime); fd >= 0) {
      return fd;
    }
  }
  return openOwnFolder(localDataFolder());
}

}  // namespace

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
  const int folder = openLockFolder();
  if (folder < 0) {
    return std::nullopt;
  }
  const std::string file = std::string(name) + ".lock";
  const int fd =
      openat(folder, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  close(folder);
  if (fd < 0) {
    return std::nullopt;
  }
  // Only root could have put somebody else's file into the user's own folder;
  // such a lock is not ours to take.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return std::nullopt;
  }
  InstanceLock lock;
  lock.fd_ = fd;
  return lock;
}

}  // namespace zanvi::os
