/*
 * Drives the switching service and checks which of the two services behind it, the demo or the one
 * that talks to the host, takes a connect request and is then seen by the app. The tests move time
 * with advance(), and host calls are answered from a script or held until a test releases them.
 * The demo reaches connected by timers alone, while a real session needs a "connect" call to the
 * host. A new request takes over from the one before it, so late results and signals of the old
 * one must have no effect.
 */
#include "app/core/vpn/vpn_switch.h"

#include <gtest/gtest.h>

#include "unit/app/core/vpn/service_fixture.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using testing::demoServer;
using testing::kLink;
using testing::networkServer;
using testing::pump;
using testing::ServiceTest;

TEST_F(ServiceTest, DemoRunsOnTheClockWithoutTheHost) {
  // The link is passed on purpose: a demo entry stays a demo even when a key comes with it.
  connect(demoServer(), QString(kLink));
  EXPECT_EQ(service->state(), VpnConnectionState::connecting);
  // The two steps pin the exact moment: still connecting at 1099 ms, connected at 1100 ms.
  advance(1099ms);
  EXPECT_EQ(service->state(), VpnConnectionState::connecting);
  advance(1ms);
  EXPECT_EQ(service->state(), VpnConnectionState::connected);
  EXPECT_EQ(phases, (std::vector<ConnectPhase>{ConnectPhase::none, ConnectPhase::core,
                                               ConnectPhase::handshake, ConnectPhase::none}));
  EXPECT_FALSE(service->isRealTunnel());
  advance(3000ms);
  const VpnSessionStats stats = service->stats();
  // Three seconds make three ticks of 12288 bytes up and 40960 down, so 36864 and 122880 in total.
  EXPECT_EQ(stats.bytesUp, 3 * 12288);
  EXPECT_EQ(stats.bytesDown, 3 * 40960);
  ASSERT_TRUE(stats.address);
  EXPECT_TRUE(stats.address->startsWith("10.66."));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(checkProxies.empty());
}

TEST_F(ServiceTest, ResultsOfAnOverriddenConnectAreDropped) {
  tunnel = false;
  host.answers.erase("connect");  // held
  connect(networkServer(), QString(kLink));
  connect(demoServer(), std::nullopt);
  ASSERT_EQ(host.held.size(), 1u);
  // The first request's success arrives after the demo has taken over. It must neither end the
  // connecting state early nor bring the old server back.
  host.held[0].second->success(true);
  // Without this the late reply might not have been handled yet, and the checks below would pass
  // without proving anything.
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::connecting);
  EXPECT_EQ(service->currentServer()->id, "de-fra-1");
  advance(1100ms);
  EXPECT_EQ(service->state(), VpnConnectionState::connected);
  EXPECT_FALSE(service->isRealTunnel());
}

// The switch in front: which service a request reaches, and that the app sees that one.
TEST_F(ServiceTest, SwitchSendsDemoRequestsToTheDemoAndKeyedOnesToTheHost) {
  struct Case {
    const char* name;
    VpnServerInfo server;
    std::optional<QString> link;
    bool real;
  };
  tunnel = false;
  host.answer("connect", true);
  // The order matters, because the rounds share one fixture: the third switches from demo to real,
  // and the fourth has to leave that real session again.
  for (const Case& c : {Case{"demo entry with a key", demoServer(), QString(kLink), false},
                        Case{"network entry without a key", networkServer(), std::nullopt, false},
                        Case{"network entry with a key", networkServer(), QString(kLink), true},
                        Case{"demo after a real one", demoServer(), std::nullopt, false}}) {
    checks = {TunnelCheck{true, QString("198.51.100.4"), QString("DE"), {}}};
    const int connects = host.count("connect");
    int changes = 0;
    const auto counting =
        QObject::connect(service.get(), &VpnService::changed, [&changes] { ++changes; });
    connect(c.server, c.link);
    advance(1100ms);
    // The lambda refers to this round's counter, which goes out of scope with the loop body, so
    // the connection must be cut here.
    QObject::disconnect(counting);

    const VpnService& chosen = c.real ? static_cast<const VpnService&>(*real) : *demo;
    const VpnService& other = c.real ? static_cast<const VpnService&>(*demo) : *real;
    EXPECT_EQ(host.count("connect"), connects + (c.real ? 1 : 0)) << c.name;
    EXPECT_EQ(chosen.state(), VpnConnectionState::connected) << c.name;
    // Whichever service was used before must have been shut down, or two sessions would run at
    // once.
    EXPECT_EQ(other.state(), VpnConnectionState::disconnected) << c.name;
    EXPECT_EQ(service->state(), VpnConnectionState::connected) << c.name;
    EXPECT_EQ(service->currentServer(), chosen.currentServer()) << c.name;
    EXPECT_EQ(service->stats(), chosen.stats()) << c.name;
    EXPECT_EQ(service->isRealTunnel(), c.real) << c.name;
    EXPECT_EQ(service->exitText(), chosen.exitText()) << c.name;
    // The exit text comes from the tunnel check, so a demo session has none.
    EXPECT_EQ(service->exitText().has_value(), c.real) << c.name;
    // connecting, the phases, connected and the redraw ticks all came through
    EXPECT_GE(changes, 4) << c.name;
  }
  // Changes of the service left behind are not passed on.
  int changes = 0;
  QObject::connect(service.get(), &VpnService::changed, [&changes] { ++changes; });
  // The last round ended on the demo, so a signal from the real service must stay unheard, while
  // one from the demo gets through exactly once.
  emit real->changed();
  EXPECT_EQ(changes, 0);
  emit demo->changed();
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace zanvi
