/*
 * Fills the settings from the running process and derives file paths and the proxy string from
 * them on request. Nothing derived is stored, so changing dataFolder, appFolder or mixedPort is
 * enough to change each result built from it.
 */
#include "host/desktop_vless/host_config.h"

#include "core_launch/core_program.h"
#include "os/folders.h"
#include "os/message_pipe.h"
#include "os/process_info.h"
#include "os/service_query.h"

namespace zanvi::host {

// Fields not assigned here keep the defaults of the header; isElevated stays empty, so the system
// is asked.
HostConfig HostConfig::production() {
  HostConfig config;
  config.dataFolder = os::localDataFolder();
  config.hostProgramPath = os::currentExecutablePath();
  // Derived from hostProgramPath, which therefore has to be set first.
  config.appFolder = os::parentFolder(config.hostProgramPath);
  config.pipeName = os::tunnelPipeName();
  config.serviceName = std::string(os::kTunnelServiceName);
  config.mixedPort = core::kMixedPort;
  config.controlPort = core::kControlPort;
  return config;
}

std::string HostConfig::configPath() const {
  return os::joinPath(dataFolder, "config.json");
}
std::string HostConfig::coreLogPath() const {
  return os::joinPath(dataFolder, core::kProxyCoreLogFile);
}
std::string HostConfig::tunnelLogPath() const {
  return os::joinPath(dataFolder, "sing-box.log");
}
std::string HostConfig::tunnelConfigPath() const {
  return os::joinPath(dataFolder, "tun-run.json");
}
std::string HostConfig::proxyRecordPath() const {
  return os::joinPath(dataFolder, "proxy-before.txt");
}

std::string HostConfig::programPath(std::string_view baseName) const {
  return os::joinPath(appFolder, core::programFile(baseName));
}

std::string HostConfig::proxyServer() const {
  std::string endpoint = std::string(core::kLoopback) + ":" + std::to_string(mixedPort);
  return "http=" + endpoint + ";https=" + endpoint + ";socks=" + endpoint;
}

}  // namespace zanvi::host
