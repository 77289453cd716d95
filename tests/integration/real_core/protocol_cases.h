#pragma once

// One row per protocol, transport and security that the share-link parser carries: the link a
// user would import and the inbound that the rig's server core runs for it.

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace zanvi::realcore {

// The rig's names and secrets; the certificate is made by the rig's test authority.
struct RigServer {
  std::string host = "vpn.rig.test";  // resolves to the server side's address
  std::string listen = "192.0.2.2";   // the server side's own veth address
  std::string certificatePath;        // for vpn.rig.test
  std::string keyPath;
};

// Which real server answers a row. Xray, the servers most operators run, answers where the
// core's own server side fails now and then on its own:
// - HTTP upgrade: the core's server loses the first byte a client sends when it arrives between
//   the server's 101 answer and its taking over of the connection (Go's HTTP server reads one
//   byte ahead to watch for a close, and the core drops what was read ahead; its log says
//   "unknown version: 95", the key's second byte). Xray reads the upgrade request itself and
//   nothing after it; a client speaks only once it has the 101 answer, so nothing is read ahead.
// - The vision flow (over TLS and REALITY): the core's server took about one connection in ten
//   from the core's own client for a stranger's ("REALITY: processed invalid connection") or
//   broke a transfer off ("download: Read").
enum class ServerProgram { singBox, xray };

struct ProtocolCase {
  std::string name;  // a test name: letters, digits and '_'
  int port = 0;      // the server's inbound port
  std::string link;
  nlohmann::json inbound;  // in the server program's own configuration format
  ServerProgram server = ServerProgram::singBox;
};

std::vector<ProtocolCase> protocolCases(const RigServer& server);

// Test output names a row, not its bytes.
inline void PrintTo(const ProtocolCase& row, std::ostream* out) {
  *out << row.name << " " << row.link;
}

// The fixed secrets the cases use, for the failure cases that alter one of them.
inline constexpr const char* kRigUuid = "5f0c1d2e-3a4b-4c5d-8e6f-708192a3b4c5";
inline constexpr const char* kRigPassword = "rig-password-7Qx";

}  // namespace zanvi::realcore
