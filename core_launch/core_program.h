#pragma once

// What every part that writes for, starts or queries the outside core relies on.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zanvi::core {

inline constexpr std::string_view kLoopback = "127.0.0.1";
// The proxy core's mixed (HTTP + SOCKS) inbound.
inline constexpr int kMixedPort = 20808;
// The proxy core's local control API (GET /connections).
inline constexpr int kControlPort = 20806;
// The full-tunnel core's hop into the proxy core: a keyed inbound the TUN core alone uses.
inline constexpr int kTunnelHopPort = 20807;
inline constexpr std::string_view kTunnelHopMethod = "2022-blake3-aes-128-gcm";
// The control API's only CORS origin. No page has it: an origin never carries a path, so no
// browser reads an answer across origins.
inline constexpr std::string_view kControlOrigin = "http://127.0.0.1/no-web-origin";

inline constexpr std::string_view kMixedInboundTag = "mixed-in";
inline constexpr std::string_view kTunnelInboundTag = "tunnel-in";
inline constexpr std::string_view kProxyTag = "proxy";
inline constexpr std::string_view kDirectTag = "direct";

// How long a starter waits for a fresh core to prove it survives.
inline constexpr std::chrono::milliseconds kProxyCoreStartWait{1000};
inline constexpr std::chrono::milliseconds kTunnelCoreStartWait{2500};
// Bytes of the log tail reported when a core fails.
inline constexpr std::size_t kLogTailBytes = 1500;

#ifdef _WIN32
inline constexpr std::string_view kExeSuffix = ".exe";
#else
inline constexpr std::string_view kExeSuffix = "";
#endif

// The proxy core's output, in the host's per-user data folder (os::localDataFolder()): the host
// writes it, the app shows and opens it.
inline constexpr std::string_view kProxyCoreLogFile = "core.log";

// The outside core's own name, as the console and the texts name it, whatever file it runs as.
inline constexpr std::string_view kCoreName = "sing-box";

// Program base names; append kExeSuffix for the file name.
inline constexpr std::string_view kHostProgram = "zanvivpn";
inline constexpr std::string_view kServiceProgram = "zanvivpn-service";
inline constexpr std::string_view kProxyCoreProgram = "zanvivpn-core";
inline constexpr std::string_view kTunnelCoreProgram = kCoreName;
inline constexpr std::string_view kTunConfigFile = "sing-box-tun.json";

inline std::string programFile(std::string_view base) {
  return std::string(base) + std::string(kExeSuffix);
}

// "<program>" run --disable-color -c "<config>" -D "<data folder>"
inline std::string commandLine(std::string_view program, std::string_view configPath,
                               std::string_view dataFolder) {
  std::string line;
  line.reserve(program.size() + configPath.size() + dataFolder.size() + 40);
  line += '"';
  line += program;
  line += "\" run --disable-color -c \"";
  line += configPath;
  line += "\" -D \"";
  line += dataFolder;
  line += '"';
  return line;
}

// The same command as an argument vector (for starters that take argv).
inline std::vector<std::string> arguments(std::string_view configPath,
                                          std::string_view dataFolder) {
  return {"run", "--disable-color", "-c", std::string(configPath), "-D", std::string(dataFolder)};
}

}  // namespace zanvi::core
