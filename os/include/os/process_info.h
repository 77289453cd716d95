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
// This process's resident memory in KiB (Linux: VmRSS; Windows: the working set), or nullopt
// when it cannot be read.
std::optional<long> residentMemoryKb();
// The CPU time this process has used so far (user and system, all threads), in milliseconds.
std::optional<double> processCpuMs();

}  // namespace zanvi::os
