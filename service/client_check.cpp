#include "service/client_check.h"

#include "os/folders.h"
#include "os/process_info.h"

namespace zanvi::service {

bool isTrustedClient(std::uint32_t pid, const std::string& expectedPath) {
  if (pid == 0) {
    return false;
  }
  // The platform's own comparison: on Windows ordinal and without regard to
  // case in every script, not just ASCII.
  const auto image = os::processImagePath(pid);
  return image && os::samePath(*image, expectedPath);
}

}  // namespace zanvi::service
