#include "os/process_info.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <string>
#include <string_view>

namespace zanvi::os {

namespace {

// readlink() does not terminate and truncates silently: grow until it fits.
std::optional<std::string> readLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    if (buffer.size() >= 65536) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string currentExecutablePath() {
  std::string path = readLink("/proc/self/exe").value_or(std::string{});
  // Replaced on disk while running: the folder is still where we were started from.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

std::optional<std::string> processImagePath(std::uint32_t pid) {
  if (pid == 0) {
    return std::nullopt;
  }
  auto path = readLink("/proc/" + std::to_string(pid) + "/exe");
  // A program replaced or removed while running reads as "<path> (deleted)";
  // it is no longer the file at that path, so it does not count as that path.
  if (!path || path->empty() || path->ends_with(" (deleted)")) {
    return std::nullopt;
  }
  return path;
}

namespace {

std::optional<FileIdentity> identityOfOpened(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!ok) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  return identityOfOpened(::open(path.c_str(), O_PATH | O_CLOEXEC));
}

std::optional<FileIdentity> processImageIdentity(std::uint32_t pid) {
  if (pid == 0) {
    return std::nullopt;
  }
  // Opening the link opens the very file the process runs, in whatever mount namespace it
  // was found; its text would show the path as that namespace sees it.
  return identityOfOpened(
      ::open(("/proc/" + std::to_string(pid) + "/exe").c_str(), O_PATH | O_CLOEXEC));
}

std::optional<long> residentMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return std::nullopt;
}

std::optional<double> processCpuMs() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) {
    return std::nullopt;
  }
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace zanvi::os
