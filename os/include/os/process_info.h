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

// Which file a path or a running program is, whatever it is called: Linux, the device and
// inode; Windows, the volume serial number and the file index. A name can be made to read
// like the installed program's (a bind mount in a private namespace, a link); the file cannot.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The file at `path`, following links; nullopt when it cannot be opened.
std::optional<FileIdentity> fileIdentity(const std::string& path);
// The file process `pid` runs, opened through the process itself (Linux: /proc/PID/exe;
// Windows: the image of the opened process); nullopt when it cannot be read.
std::optional<FileIdentity> processImageIdentity(std::uint32_t pid);
// This process's resident memory in KiB (Linux: VmRSS; Windows: the working set), or nullopt
// when it cannot be read.
std::optional<long> residentMemoryKb();
// The CPU time this process has used so far (user and system, all threads), in milliseconds.
std::optional<double> processCpuMs();

}  // namespace zanvi::os
