#pragma once

// What the real-core rig's tests share: the one rig of the test process, the app's tunnel
// controller over the real host module with the real core, a key imported from pasted text,
// and requests through the proxy core's mixed inbound.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include "app/core/vpn/vpn_service.h"
#include "integration/app/app_host_rig.h"
#include "rig.h"

namespace zanvi::realcore {

// The rig of this test process (made before the first test); null only before that.
Rig* theRig();

// The rig's protocol row of that name (the test fails when there is none).
const ProtocolCase& caseNamed(const std::string& name);

// The key as the keys screen would take it from pasted text: its catalogue entry and link.
struct ImportedKey {
  VpnServerInfo server;
  QString link;
};
ImportedKey importPasted(const std::string& pastedText);

// An HTTP client for `host` on the rig's target port, through 127.0.0.1:20808.
std::unique_ptr<httplib::Client> throughProxy(const std::string& host);
// The address the target host saw ("ip=" of its trace page), or the error.
std::string exitAddressVia(httplib::Client& client);

class RigTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  DesktopVlessService& service() { return *app_->service; }
  testing::AppHostRig& app() { return *app_; }
  void connect(const ImportedKey& key, DomainRoutingRule rule = {});
  // Runs the app's loop until the state is `state` or `limit` passes.
  bool reach(VpnConnectionState state, std::chrono::milliseconds limit);
  bool logged(const QString& part) const;
  std::string consoleText() const;
  std::string serverLog() const;

  std::unique_ptr<testing::AppHostRig> app_;
};

}  // namespace zanvi::realcore
