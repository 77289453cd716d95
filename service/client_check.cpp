#include "service/client_check.h"

#include <algorithm>
#include <cctype>

#include "os/process_info.h"

namespace zanvi::service {

namespace {

bool samePath(const std::string& a, const std::string& b) {
#ifdef _WIN32
  // Windows paths ignore letter case.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
#else
  return a == b;
#endif
}

}  // namespace

bool isTrustedClient(std::uint32_t pid, const std::string& expectedPath) {
  if (pid == 0) {
    return false;
  }
  const auto image = os::processImagePath(pid);
  return image && samePath(*image, expectedPath);
}

}  // namespace zanvi::service
