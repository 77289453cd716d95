#pragma once

#include <string>

namespace zanvi::service {

// Whether the program at `path` lies under /opt or /usr with every folder on
// the way, and the file itself, owned by root and writable by nobody else: a
// service that runs as root must not run a file an ordinary user can replace.
// Links are resolved first, so a link that only looks like it does not count.
bool isUnderRootOwnedPrefix(const std::string& path);

}  // namespace zanvi::service
