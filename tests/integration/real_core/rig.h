#pragma once

// The real-core rig: two network namespaces made for one test process and joined by a veth
// pair (client 192.0.2.1, server 192.0.2.2, no default route in either), the real core (or
// Xray, where a row says so) as the VPN server with one inbound per protocol row, and the target
// host on the server side. The test process itself moves into the client namespace, with the rig's
// hosts file, so the host module and the proxy core it starts live there. Everything goes when the
// rig does, also after a failed case; namespaces of a test process that died are removed by the
// next.

#include <memory>
#include <string>
#include <vector>

#include "processes.h"
#include "protocol_cases.h"

namespace zanvi::realcore {

inline constexpr const char* kClientAddress = "192.0.2.1";
inline constexpr const char* kServerAddress = "192.0.2.2";
// No host answers here: nothing, not even a refusal.
inline constexpr const char* kSilentAddress = "192.0.2.9";
// Names the rig's hosts file gives the server side's address.
inline constexpr const char* kTraceHost = "trace.rig.test";
inline constexpr const char* kListedHost = "listed.test";
inline constexpr const char* kUnlistedHost = "unlisted.test";
inline constexpr int kTracePort = 80;
inline constexpr const char* kTraceLocation = "NL";

class Rig {
 public:
  // Must run before the process starts any thread: it changes the process's namespaces.
  // On failure `error()` says why and nothing is left behind.
  Rig();
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  const std::string& error() const { return error_; }
  const RigServer& server() const { return server_; }
  const std::vector<ProtocolCase>& cases() const { return cases_; }
  const std::string& folder() const { return folder_; }
  // The server side's logs: the core's, then Xray's.
  std::string serverLog() const { return folder_ + "/server.log"; }
  std::string xrayLog() const { return folder_ + "/xray.log"; }
  std::string traceOrigin() const;

  // Whether a namespace of the rig has a default route (it never should).
  bool anyDefaultRoute() const;

 private:
  bool setUp();
  bool makeCertificates();
  bool startServer();
  bool startXray(const nlohmann::json& inbounds);
  bool enterClientNamespace();
  bool waitForServer();
  bool fail(std::string why);
  void tearDown();

  std::string error_;
  std::string folder_;
  std::string clientNs_;
  std::string serverNs_;
  int originalMountNs_ = -1;
  RigServer server_;
  std::vector<ProtocolCase> cases_;
  std::unique_ptr<Child> core_;
  std::unique_ptr<Child> xray_;
  std::unique_ptr<Child> trace_;
};

}  // namespace zanvi::realcore
