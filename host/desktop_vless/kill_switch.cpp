/*
 * Works out which addresses stay open while the service blocks the internet, and asks the service
 * about its block. KillSwitchExceptions takes the server from the configuration and gathers its
 * distinct addresses in canonical form. QueryBlock and LiftBlock both go through askService, which
 * looks up the service's process id anew for each request and then opens the pipe.
 */
#include "host/desktop_vless/kill_switch.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <algorithm>
#include <cstring>

#include "core_launch/service_pipe_protocol.h"
#include "host/desktop_vless/service_client.h"
#include "os/tcp.h"

namespace zanvi::host {

namespace {

namespace wire = core_launch::service_pipe;

// Applied to the write and to the read separately, so a request may take twice this, besides
// opening the pipe.
constexpr std::chrono::milliseconds kBlockAnswerLimit{15000};

// The text of a resolved address; nullopt for another family.
std::optional<std::string> addressText(const os::TcpAddress& resolved) {
  // The longest IPv6 text needs 46 bytes with its terminator.
  char text[64];
  if (resolved.family == AF_INET && resolved.address.size() >= sizeof(sockaddr_in)) {
    sockaddr_in address{};
    // Copied rather than cast, since the byte buffer promises no alignment; the size check above
    // keeps the copy inside it.
    std::memcpy(&address, resolved.address.data(), sizeof address);
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr) {
      return core_launch::CanonicalAddress(text);
    }
  } else if (resolved.family == AF_INET6 && resolved.address.size() >= sizeof(sockaddr_in6)) {
    sockaddr_in6 address{};
    std::memcpy(&address, resolved.address.data(), sizeof address);
    if (::inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text) != nullptr) {
      return core_launch::CanonicalAddress(text);
    }
  }
  return std::nullopt;
}

// One request on a connection of its own; the reply, or nullopt when the service is not there.
std::optional<std::string> askService(const HostConfig& config, std::string_view request) {
  const ServiceQuery service = QueryService(config);
  if (service.servicePid == 0) {
    return std::nullopt;
  }
  auto pipe = OpenServicePipe(config, service.servicePid);
  if (!pipe || !PipeWrite(*pipe, request, kBlockAnswerLimit)) {
    return std::nullopt;
  }
  return PipeRead(*pipe, kBlockAnswerLimit);
}

}  // namespace

std::optional<core_launch::BlockExceptions> KillSwitchExceptions(const std::string& configText,
                                                                 bool allowLan) {
  const std::string server = core_launch::ProxyServerOf(configText);
  core_launch::BlockExceptions exceptions;
  exceptions.allowLan = allowLan;
  if (auto literal = core_launch::CanonicalAddress(server)) {
    exceptions.serverAddresses.push_back(std::move(*literal));
  } else if (!server.empty()) {
    os::ensureSockets();
    // The port serves the lookup alone: addressText keeps just the address.
    for (const os::TcpAddress& resolved : os::resolveTcp(server, 443)) {
      auto text = addressText(resolved);
      // Canonical texts compare as strings, so results A, B, A give A, B; past the limit the
      // earlier results win.
      if (text && exceptions.serverAddresses.size() < core_launch::kMaxBlockServerAddresses &&
          std::find(exceptions.serverAddresses.begin(), exceptions.serverAddresses.end(), *text) ==
              exceptions.serverAddresses.end()) {
        exceptions.serverAddresses.push_back(std::move(*text));
      }
    }
  }
  // Reached empty when the configuration names no server, the name does not resolve, or no result
  // converts to text.
  if (exceptions.serverAddresses.empty()) {
    return std::nullopt;
  }
  return exceptions;
}

std::optional<bool> QueryBlock(const HostConfig& config) {
  const auto reply = askService(config, wire::kBlockStatus);
  // Any other reply counts as unknown, not as "no block".
  if (!reply || !reply->starts_with(std::string(wire::kOk) + "\n")) {
    return std::nullopt;
  }
  return wire::TextOf(*reply) == wire::kBlockOn;
}

bool LiftBlock(const HostConfig& config) {
  // An installed service that gives no reply yields false, because its block may still hold.
  const auto reply = askService(config, wire::kUnblock);
  // Without an installed service no block of ours can be in force.
  return reply ? *reply == wire::kOk : !QueryService(config).installedBeside;
}

}  // namespace zanvi::host
