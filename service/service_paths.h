#pragma once

#include <string>

namespace zanvi::service {

// Everything the service runs or writes lies beside its own program, never
// where a caller says.
struct ServicePaths {
  std::string serviceFolder;     // the service program's folder
  std::string coreProgram;       // serviceFolder / "sing-box"
  std::string tunConfig;         // serviceFolder / "sing-box-tun.json"
  std::string logFolder;         // serviceFolder / "service": the core's data folder
  std::string coreLog;           // logFolder / "sing-box.log"
  std::string runConfig;         // logFolder / "tun-run.json": this connect's TUN configuration
  std::string proxyCoreProgram;  // serviceFolder / "zanvivpn-core": the one program sent direct
  std::string hostProgram;       // serviceFolder / "zanvivpn": the only client obeyed
  std::string pipeName;          // where the pipe server listens

  static ServicePaths forProgram(const std::string& programPath);
};

// The folder part of a path: cut before the last slash or backslash, "." without one.
std::string folderOf(const std::string& path);
// The last component of a path: what texts call a program.
std::string fileNameOf(const std::string& path);

}  // namespace zanvi::service
