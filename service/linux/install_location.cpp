/*
 * Judges a program's path by resolving its links, then checking owner and write bits of each step
 * from "/" down to the file.
 */
#include "service/linux/install_location.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace zanvi::service {

namespace {

bool rootOwnedAndClosed(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_uid == 0 &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool isUnderRootOwnedPrefix(const std::string& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) {
    return false;
  }
  auto part = real.begin();
  // The parts of /opt/app/x are "/", "opt", "app" and "x"; /opt alone fails, as something must
  // follow it.
  if (part == real.end() || *part != "/" || ++part == real.end() ||
      (*part != "opt" && *part != "usr") || std::next(part) == real.end()) {
    return false;
  }
  std::filesystem::path walked = "/";
  for (part = real.begin(), ++part; part != real.end(); ++part) {
    if (!rootOwnedAndClosed(walked)) {
      return false;
    }
    // Each folder is checked before the next part is added, so the file itself is left for the
    // last check.
    walked /= *part;
  }
  return rootOwnedAndClosed(walked);
}

}  // namespace zanvi::service
