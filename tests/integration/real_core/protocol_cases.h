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

struct ProtocolCase {
  std::string name;  // a test name: letters, digits and '_'
  int port = 0;      // the server's inbound port
  std::string link;
  nlohmann::json inbound;
  // The core's HTTP-upgrade server loses the first byte a client sends when it arrives while
  // the server hands the connection over (Go's HTTP server has read it ahead; the core drops
  // what was read ahead, and logs "unknown version: 95"): a fault of the rig's server side,
  // not of the client under test, seen in about one transfer of seven.
  bool racyServer = false;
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
