#include "service/client_check.h"

#include <optional>

#include "os/process_info.h"

namespace zanvi::service {
namespace {

bool isHostProgram(const std::optional<os::FileIdentity>& image, const std::string& expectedPath) {
  const auto expected = os::fileIdentity(expectedPath);
  return image && expected && *image == *expected;
}

}  // namespace

bool isTrustedClient(const os::PipeConnection& pipe, const std::string& expectedPath) {
  // A process that connected and handed the connection on (or forked, then exec()ed the
  // genuine program itself) is not the one asking.
  return pipe.lastMessageFromPeer() && isHostProgram(pipe.peerImage(), expectedPath);
}

bool isTrustedClient(std::uint32_t pid, const std::string& expectedPath) {
  return isHostProgram(os::processImageIdentity(pid), expectedPath);
}

}  // namespace zanvi::service
