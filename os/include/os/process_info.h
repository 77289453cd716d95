#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zanvi::os {

// Full path of the running program's image (UTF-8), resolved through links.
std::string currentExecutablePath();
// Full image path of another process, or nullopt when it cannot be read
// (Windows: QueryFullProcessImageNameW; Linux: readlink /proc/PID/exe).
std::optional<std::string> processImagePath(std::uint32_t pid);

}  // namespace zanvi::os
