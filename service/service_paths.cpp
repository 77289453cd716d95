#include "service/service_paths.h"

#include <cstdlib>

#include "core_launch/core_program.h"
#include "os/message_pipe.h"

namespace zanvi::service {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string pipeNameFromEnvironment() {
#ifndef _WIN32
  // systemd creates RuntimeDirectory=zanvivpn and names it here; it is
  // /run/zanvivpn in production, a private folder when tests start us.
  if (const char* runtime = std::getenv("RUNTIME_DIRECTORY"); runtime && *runtime) {
    std::string folder = runtime;
    folder = folder.substr(0, folder.find(':'));  // several folders are listed with ':'
    return folder + "/tun.sock";
  }
#endif
  return os::tunnelPipeName();
}

}  // namespace

std::string folderOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? "." : path.substr(0, cut);
}

std::string fileNameOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

ServicePaths ServicePaths::forProgram(const std::string& programPath) {
  ServicePaths paths;
  paths.serviceFolder = folderOf(programPath);
  paths.coreProgram =
      paths.serviceFolder + kSeparator + core::programFile(core::kTunnelCoreProgram);
  paths.tunConfig = paths.serviceFolder + kSeparator + std::string(core::kTunConfigFile);
  paths.logFolder = paths.serviceFolder + kSeparator + "service";
  paths.coreLog = paths.logFolder + kSeparator + "sing-box.log";
  paths.runConfig = paths.logFolder + kSeparator + "tun-run.json";
  paths.proxyCoreProgram =
      paths.serviceFolder + kSeparator + core::programFile(core::kProxyCoreProgram);
  paths.hostProgram = paths.serviceFolder + kSeparator + core::programFile(core::kHostProgram);
  paths.pipeName = pipeNameFromEnvironment();
  return paths;
}

}  // namespace zanvi::service
