#pragma once

#include <cstdint>
#include <string>

#include "os/message_pipe.h"

namespace zanvi::service {

// Whether the other end of `pipe` runs exactly the host program `expectedPath` (the one beside
// the service), compared as files, not names; and, where the system says, whether the request
// just read came from that process itself. The socket is open to every local user; this check
// decides who may command the service.
bool isTrustedClient(const os::PipeConnection& pipe, const std::string& expectedPath);

// The file comparison alone, for the process `pid`.
bool isTrustedClient(std::uint32_t pid, const std::string& expectedPath);

}  // namespace zanvi::service
