// Every configuration the engine writes, and the shipped full-tunnel one, passes the real
// core's own check: each protocol row crossed with the four routing modes, with and without
// the resolved server address of full-tunnel mode.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core_launch/tun_config.h"
#include "engine/routing_rules.h"
#include "engine/singbox_config_builder.h"
#include "processes.h"
#include "protocol_cases.h"
#include "real_core.h"

namespace zanvi::realcore {
namespace {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/zanvi-core-check-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The core's verdict on one configuration text: empty when it accepts it.
std::string coreRefusal(const std::string& folder, const std::string& config) {
  const std::string file = folder + "/config.json";
  std::ofstream(file, std::ios::trunc) << config;
  RunResult check = run({corePath(), "check", "-c", file});
  return check.exitCode == 0 ? std::string()
                             : "exit " + std::to_string(check.exitCode) + ": " + check.output;
}

class EngineConfig : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(EngineConfig, PassesTheCoresCheckInEveryModeWithAndWithoutAnAddress) {
  REQUIRE_REAL_CORE();
  TempFolder folder;
  for (DomainRoutingMode mode : kDomainRoutingModes) {
    for (const std::optional<std::string>& address :
         {std::optional<std::string>(), std::optional<std::string>("192.0.2.2")}) {
      const DomainRoutingRule rule{mode, {"listed.test", "example.org"}};
      const std::string config =
          SingBoxConfigBuilder::build(rule, address, GetParam().link, "https://rules.rig.test");
      EXPECT_EQ(coreRefusal(folder.path(), config), "")
          << "mode " << domainRoutingModeName(mode) << ", address " << address.value_or("none")
          << "\n"
          << config;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, EngineConfig, ::testing::ValuesIn(protocolCases(RigServer{})),
                         [](const auto& info) { return info.param.name; });

// As the service writes it for one connect: the hop keyed, the caller's core direct.
TEST(ShippedTunConfig, PassesTheCoresCheckOnceKeyed) {
  REQUIRE_REAL_CORE();
  std::ifstream shipped(SHIPPED_TUN_CONFIG);
  const auto keyed = core_launch::TunnelConfigFor(
      std::string{std::istreambuf_iterator<char>(shipped), {}},
      {"q83vEjRWeJq83vEjRWeJqw==", "/opt/zanvivpn/zanvivpn-core", 1000});
  ASSERT_TRUE(keyed.has_value());
  TempFolder folder;
  EXPECT_EQ(coreRefusal(folder.path(), *keyed), "") << *keyed;
}

}  // namespace
}  // namespace zanvi::realcore
