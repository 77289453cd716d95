#include "os/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zanvi::os {

bool writePrivateFile(const std::string& path, std::string_view content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return false;
  }
  // An older file keeps its mode through O_CREAT; narrow it before writing.
  bool ok = fchmod(fd, 0600) == 0;
  std::size_t written = 0;
  while (ok && written < content.size()) {
    ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && ok;
}

bool makeServiceOnlyFolder(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  // Opened without following a link, then narrowed through the descriptor: a link planted in
  // its place is never chmod()ed.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  const bool ok = fchmod(fd, 0700) == 0 && fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
                  (info.st_mode & 07777) == 0700;
  close(fd);
  return ok;
}

}  // namespace zanvi::os
