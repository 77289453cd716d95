/*
 * Builds the object graph that the service tests share and records what passes through it. The
 * real service gets its tunnel check and name lookup as ports: the check takes its answers from
 * the `checks` queue, and the lookup gives a fixed address or waits at a gate. Console lines,
 * distinct phases, looked-up names and check proxies are collected for the tests to compare. Tests
 * set the plain fields such as `tunnel` and `rule` before `connect`, which reads them when it
 * builds the request.
 */
#pragma once

// The VPN services as the app has them, the real one and the demo behind the switch, over a
// scripted host and a manual clock, for the tests of each.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/l10n/l.h"
#include "app/core/vpn/demo_vpn_service.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "app/core/vpn/vpn_switch.h"
#include "unit/app/support/qt_test_support.h"

namespace zanvi::testing {

using namespace std::chrono_literals;

inline constexpr const char* kLink =
    "vless://0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0@vpn.example.com:443?security=tls"
    "&sni=vpn.example.com#Frankfurt";

inline VpnServerInfo networkServer() {
  VpnServerInfo server;
  server.id = "de-fra-2";
  server.country = "Германия";
  server.city = "Франкфурт";
  return server;
}

inline VpnServerInfo demoServer() {
  VpnServerInfo server = networkServer();
  server.id = "de-fra-1";
  server.real = false;
  return server;
}

// Each call uses up one answer. An empty queue gives a default `TunnelCheck`, which the service
// takes as a failed check, so tests that run the clock must script enough of them.
inline QCoro::Task<TunnelCheck> scriptedCheck(std::deque<TunnelCheck>* answers) {
  TunnelCheck next = answers->empty() ? TunnelCheck{} : answers->front();
  if (!answers->empty()) {
    answers->pop_front();
  }
  co_return next;
}

inline QCoro::Task<std::optional<QString>> fixedAddress(std::optional<QString> address) {
  co_return address;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    L::init(QStringLiteral("en"));
    DesktopVlessService::Ports ports;
    ports.checkTunnel = [this](std::optional<ProxyEndpoint> proxy) {
      checkProxies.push_back(proxy);
      return scriptedCheck(&checks);
    };
    ports.resolve = [this](QString host) {
      resolved.push_back(host);
      // With `holdLookup` set, the lookup stays pending until the test calls `lookup.open` with an
      // address.
      if (holdLookup) {
        return through(&lookup);
      }
      return fixedAddress(QStringLiteral("203.0.113.7"));
    };
    real = std::make_unique<DesktopVlessService>(channel, bridge, clock, "https://rules.test",
                                                 std::move(ports));
    demo = std::make_unique<DemoVpnService>(clock, 7);
    service = std::make_unique<VpnSwitch>(*real, *demo);
    service->setOnLog([this](const QString& text, ConsoleTone tone) {
      lines.push_back({text, tone});
    });
    QObject::connect(service.get(), &VpnService::changed, [this] {
      // `changed` can fire several times within one phase; comparing with the last entry keeps a
      // single record of each step.
      if (phases.empty() || phases.back() != service->phase()) {
        phases.push_back(service->phase());
      }
    });
    // These are defaults: a test may script the same method again, or erase its answer to keep the
    // call pending.
    host.answer("disconnect", true);
    host.answer("stats", channel::ValueList{std::int64_t(1000), std::int64_t(5000)});
  }

  // The switch refers to both services, so it goes first; the channel and clock they use are
  // members and outlive all three.
  void TearDown() override {
    service.reset();
    demo.reset();
    real.reset();
  }

  // Connects with the routing set in `tunnel` and `rule`, and lets the host's answer arrive.
  void connect(const VpnServerInfo& server, std::optional<QString> link) {
    // The connect may still be waiting when this returns, for example at the lookup gate, so its
    // task is kept in the fixture.
    pending = service->connect(
        ConnectRequest{server, std::move(link), tunnel, rule, killSwitch, killSwitchLan});
    pump();
  }
  void advance(std::chrono::milliseconds d) {
    // Moving the clock fires the timers that are due, and the pump then lets the resulting host
    // calls and replies run through.
    clock.advance(d);
    pump();
  }
  bool logged(const QString& text, ConsoleTone tone) const {
    for (const auto& [t, k] : lines) {
      if (t == text && k == tone) {
        return true;
      }
    }
    return false;
  }

  channel::InProcessLink link;
  ManualClock clock;
  DesktopChannel channel{link.first()};
  DesktopBridge bridge{channel};
  ScriptedHost host{link.second()};
  std::deque<TunnelCheck> checks;
  std::vector<std::optional<ProxyEndpoint>> checkProxies;
  std::vector<QString> resolved;
  bool holdLookup = false;
  Gate<std::optional<QString>> lookup;
  std::unique_ptr<DesktopVlessService> real;
  std::unique_ptr<DemoVpnService> demo;
  std::unique_ptr<VpnSwitch> service;  // in front of both, as the app has it
  std::vector<std::pair<QString, ConsoleTone>> lines;
  std::vector<ConnectPhase> phases;
  // Full tunnel is the default here, so a test of proxy mode has to turn it off before connecting.
  bool tunnel = true;
  DomainRoutingRule rule;
  bool killSwitch = false;
  bool killSwitchLan = false;
  QCoro::Task<void> pending;
};

}  // namespace zanvi::testing
