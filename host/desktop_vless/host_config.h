#pragma once

// Everything the channel module takes from its surroundings: folders, the
// service's pipe and name, ports and the few waits that tests shorten. The
// production values come from production(); tests pass temporary folders,
// their own pipe path and free ports.

#include <chrono>
#include <functional>
#include <string>

namespace zanvi::host {

struct HostConfig {
  std::string dataFolder;       // config.json, core.log, sing-box.log, proxy-before.txt
  std::string appFolder;        // the programs; working folder of every child
  std::string hostProgramPath;  // this program, for the run-once proxy cleanup
  std::string pipeName;         // the tunnel service's pipe
  std::string serviceName;      // the tunnel service's name in the service manager
  int mixedPort = 20808;        // the proxy core's mixed inbound (system proxy target)
  int controlPort = 20806;      // the proxy core's control API ("stats")
  std::chrono::milliseconds healthPeriod{1000};
  std::chrono::milliseconds proxyCoreStartWait{1000};
  std::chrono::milliseconds tunnelCoreStartWait{2500};
  int pipeOpenAttempts = 10;
  std::chrono::milliseconds serviceAnswerLimit{15000};  // the answer to "start"
  std::chrono::milliseconds installLimit{60000};        // the elevated installation
  // Whether this process counts as elevated; empty means ask the system.
  std::function<bool()> isElevated;

  static HostConfig production();

  std::string configPath() const;
  std::string coreLogPath() const;
  std::string tunnelLogPath() const;
  // The direct start's TUN configuration, there only while the core reads it.
  std::string tunnelConfigPath() const;
  // What the system proxy held before the host pointed it at the core.
  std::string proxyRecordPath() const;
  std::string programPath(std::string_view baseName) const;
  // "http=127.0.0.1:P;https=127.0.0.1:P;socks=127.0.0.1:P" for the mixed port.
  std::string proxyServer() const;
};

}  // namespace zanvi::host
