/*
 * Checks that the optional values of a VpnService come through Qt's property system in a form QML
 * can use. StillVpnService answers the interface with fixed idle values, except for three public
 * optionals that the test sets and then reads back by property name. Those names are plain strings
 * the compiler does not check, so the test also guards them against renaming.
 */
#include "app/core/vpn/vpn_service.h"

#include <gtest/gtest.h>

namespace zanvi {
namespace {

// The smallest implementation: proves the interface can be implemented as declared and lets the
// QML-facing properties be read through the meta-object.
class StillVpnService final : public VpnService {
 public:
  // The test writes these three directly and no changed signal follows, so a new value is seen on
  // the next property read.
  std::optional<VpnServerInfo> server;
  std::optional<QString> error;
  std::optional<QString> exit;

  VpnConnectionState state() const override { return VpnConnectionState::disconnected; }
  ConnectPhase phase() const override { return ConnectPhase::none; }
  std::optional<VpnServerInfo> currentServer() const override { return server; }
  std::optional<QString> errorMessage() const override { return error; }
  VpnSessionStats stats() const override { return VpnSessionStats::zero(); }
  bool isRealTunnel() const override { return false; }
  bool tunnelActive() const override { return false; }
  std::optional<QString> exitText() const override { return exit; }
  // co_return turns the body into a coroutine that finishes as soon as it is run, with no
  // connection attempted.
  QCoro::Task<void> connect(ConnectRequest) override { co_return; }
  QCoro::Task<void> disconnect() override { co_return; }
  QCoro::Task<std::optional<int>> measureDelay(QString) override { co_return std::nullopt; }
  void dispose() override {}
};

TEST(VpnService, OptionalValuesReachQmlAsNullOrValue) {
  StillVpnService service;
  // The missing server must be a null variant. For the two texts toString() gives "" for both null
  // and empty, so these checks do not tell the two apart.
  EXPECT_TRUE(service.property("currentServer").isNull());
  EXPECT_EQ(service.property("errorMessage").toString(), "");
  EXPECT_EQ(service.property("exitText").toString(), "");

  service.server = VpnServerInfo{.id = "nl-ams-1", .country = "Нидерланды", .city = "Амстердам"};
  service.error = QStringLiteral("Сервер не отвечает");
  service.exit = QStringLiteral("198.51.100.4 · DE");
  // The variant is unpacked to the struct again and compared as a whole, which shows that no field
  // is lost on the way.
  EXPECT_EQ(service.property("currentServer").value<VpnServerInfo>(), *service.server);
  EXPECT_EQ(service.property("errorMessage").toString(), "Сервер не отвечает");
  EXPECT_EQ(service.property("exitText").toString(), "198.51.100.4 · DE");
  EXPECT_EQ(service.property("state").value<VpnConnectionState>(),
            VpnConnectionState::disconnected);
}

}  // namespace
}  // namespace zanvi
