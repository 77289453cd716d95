#pragma once

// Writing a whole file that only its owner may read (it may hold secrets).
// Windows: CREATE_ALWAYS without sharing in the user's own folder. Linux: mode
// 0600, also forced onto a file that already existed.

#include <string>
#include <string_view>

namespace zanvi::os {

// Replaces the file with `content`; false unless every byte was written.
bool writePrivateFile(const std::string& path, std::string_view content);

}  // namespace zanvi::os
