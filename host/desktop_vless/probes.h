#pragma once

// "probe.tcp" and the fixed answers of the methods that detect nothing here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channel/value.h"
#include "os/tcp.h"

namespace zanvi::host {

// Connect time in whole milliseconds (at least 1) to the first address of
// `host` that accepts; nullopt for an empty host, a port outside 1..65535, an
// unresolvable name, or when every address refuses or times out (the limit
// applies to each address).
std::optional<std::int32_t> ProbeTcp(const std::string& host, std::int32_t port,
                                     std::int32_t timeoutMs);

// The loop behind ProbeTcp: the first address of `addresses` that accepts
// within `limit`, in order.
std::optional<std::int32_t> ProbeAddresses(const std::vector<os::TcpAddress>& addresses,
                                           std::chrono::milliseconds limit);

channel::Value NetworkCheckAnswer();

}  // namespace zanvi::host
