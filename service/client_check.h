#pragma once

#include <cstdint>
#include <string>

namespace zanvi::service {

// Whether the process `pid` runs exactly the host program `expectedPath` (the
// one beside the service). The socket is open to every local user; this check
// decides who may command the service.
bool isTrustedClient(std::uint32_t pid, const std::string& expectedPath);

}  // namespace zanvi::service
