/*
 * Times TCP connections to a host's addresses, one after another, until one accepts. ProbeTcp
 * rejects bad input before any lookup and hands the resolved list to ProbeAddresses.
 * NetworkCheckAnswer does no detection and returns constants.
 */
#include "host/desktop_vless/probes.h"

#include <algorithm>

#include "os/tcp.h"

namespace zanvi::host {

std::optional<std::int32_t> ProbeTcp(const std::string& host, std::int32_t port,
                                     std::int32_t timeoutMs) {
  if (!os::ensureSockets() || host.empty() || port < 1 || port > 65535) {
    return std::nullopt;
  }
  return ProbeAddresses(os::resolveTcp(host, port), std::chrono::milliseconds{timeoutMs});
}

std::optional<std::int32_t> ProbeAddresses(const std::vector<os::TcpAddress>& addresses,
                                           std::chrono::milliseconds limit) {
  // The waits add up: three silent addresses with a limit of 2000 ms can take 6000 ms.
  for (const auto& address : addresses) {
    if (auto took = os::timedConnect(address, limit)) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*took).count();
      // A connect of 0.4 ms is cut to 0 and reported as 1; the upper bound keeps the narrowing in
      // range.
      return static_cast<std::int32_t>(std::clamp<long long>(ms, 1, INT32_MAX));
    }
  }
  return std::nullopt;
}

channel::Value NetworkCheckAnswer() {
  using channel::Value;
  return Value(channel::ValueMap{
      {"defaultInterface", Value("")},
      {"physicalInterface", Value("")},
      {"otherVpn", Value(false)},
      {"connectedVpns", Value(channel::ValueList{})},
      {"vpnApps", Value(channel::ValueList{})},
  });
}

}  // namespace zanvi::host
