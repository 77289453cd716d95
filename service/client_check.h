#pragma once

#include <cstdint>
#include <string>

#include "os/message_pipe.h"

namespace zanvi::service {

// Whether the other end of `pipe` runs exactly the host program `expectedPath` (the one beside
// the service), compared as files, not names; and, where the system says, whether the request
// just read came from that process itself. The socket is open to every local user; this check
// decides who may command the service. It vouches for the program, not for what runs in it: a
// caller of the host's own user can still preload a library into the genuine program or attach
// a debugger to it, and on Windows run a renamed image whose old name a copy of the host now
// holds; such a caller can start the tunnel with a key of their own, as the user could anyway.
bool isTrustedClient(const os::PipeConnection& pipe, const std::string& expectedPath);

// The file comparison alone, for the process `pid`.
bool isTrustedClient(std::uint32_t pid, const std::string& expectedPath);

}  // namespace zanvi::service
