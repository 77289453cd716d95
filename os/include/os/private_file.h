#pragma once

// Writing a whole file that only its owner may read (it may hold secrets).
// Windows: CREATE_ALWAYS without sharing in the user's own folder. Linux: mode
// 0600, also forced onto a file that already existed.

#include <string>
#include <string_view>

namespace zanvi::os {

// Replaces the file with `content`; false unless every byte was written.
bool writePrivateFile(const std::string& path, std::string_view content);

// Makes `path` (and missing parents) a folder only the system may enter, for what the service
// writes: Linux, mode 0700 owned by the caller (root), refused when it is a link; Windows, a
// protected ACL of SYSTEM and Administrators alone, inherited by every file made in it. False
// when the folder is not so afterwards.
bool makeServiceOnlyFolder(const std::string& path);

}  // namespace zanvi::os
