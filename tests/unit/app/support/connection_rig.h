/*
 * Builds a connection stack that a test can steer and observe without real waiting. ConnectFlow
 * gets links, rule sets and a verdict from the ports set here and drives VpnSwitch, which stands
 * over a real and a demo service; the real one reaches ScriptedHost through a channel on an
 * in-process link. A test sets answers in fields such as linkScript, checks and ui.choice, moves
 * time with advance, and reads console, sound, haptics and the recorded lists.
 */
#pragma once

// The app's connection objects wired together over a scripted host, a manual
// clock and substitute ports, for the connect-flow and shell tests.

#include <QTemporaryDir>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/ui/ui_ports.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/demo_vpn_service.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "app/core/vpn/vpn_switch.h"
#include "app/features/home/connect_flow.h"
#include "app/features/shell/nav_state.h"
#include "unit/app/support/qt_test_support.h"

namespace zanvi::testing {

inline constexpr const char* kTestLink =
    "vless://0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0@vpn.example.com:443?security=tls"
    "&sni=vpn.example.com#Frankfurt";

class RecordingSound final : public SoundPort {
 public:
  void configure() override {}
  void load(const QString&, const QString&) override {}
  void play(const QString& name, double) override { played.push_back(name); }
  void releaseAll() override {}
  std::vector<QString> played;
};

class RecordingHaptics final : public HapticPort {
 public:
  bool hasVibrator() override { return true; }
  bool hasAmplitudeControl() override { return false; }
  bool hasCustomVibrations() override { return false; }
  void vibrate(const std::vector<int>&, const std::vector<int>&) override {}
  void feedback(HapticKind) override {}
  void cancel() override { ++cancels; }
  int cancels = 0;
};

class TestView final : public ViewContext {
 public:
  bool mounted() const override { return shown; }
  bool shown = true;
};

class ScriptedUi final : public UiPorts {
 public:
  QCoro::Task<std::optional<QString>> showSheet(ViewContextPtr, SheetSpec sheet) override {
    sheets.push_back(sheet);
    // The callback runs after the sheet is recorded and before choice is read, so it can still set
    // the answer.
    if (onSheet) {
      onSheet();
    }
    // A copy: QCoro moves from what co_return names.
    co_return std::optional<QString>(choice);
  }
  void showSnack(ViewContextPtr, SnackSpec snack) override { snacks.push_back(std::move(snack)); }
  QCoro::Task<void> pushRoute(ViewContextPtr, QString route) override {
    routes.push_back(route);
    co_return;
  }

  std::optional<QString> choice;
  std::function<void()> onSheet;  // runs while the sheet is shown
  std::vector<SheetSpec> sheets;
  std::vector<SnackSpec> snacks;
  std::vector<QString> routes;
};

inline VpnServerInfo networkServer(QString id = "de-fra-2") {
  VpnServerInfo server;
  server.id = std::move(id);
  server.country = "Германия";
  server.city = "Франкфурт";
  return server;
}

inline VpnServerInfo demoServer() {
  VpnServerInfo server = networkServer("de-fra-1");
  server.real = false;
  return server;
}

inline VpnServerInfo customKey() {
  VpnServerInfo server;
  server.id = "custom-1";
  server.country = "vpn.example.com:443";
  server.countryCode = "VL";
  server.city = "Frankfurt";
  server.link = QString(kTestLink);
  server.protocol = "VLESS · TLS";
  return server;
}

// Takes queued results in order and passes once none are left: with one failure queued, the first
// check fails and the second succeeds.
inline QCoro::Task<TunnelCheck> nextCheck(std::deque<TunnelCheck>* checks) {
  TunnelCheck next{true, QString("198.51.100.4"), QString("DE"), {}};
  if (!checks->empty()) {
    next = checks->front();
    checks->pop_front();
  }
  co_return next;
}

inline QCoro::Task<std::optional<QString>> noAddress() {
  co_return std::nullopt;
}

// What the backend's link request does in a test: answer, hold or fail.
struct LinkScript {
  std::optional<QString> link = QString(kTestLink);
  std::exception_ptr failure;
  Gate<int>* hold = nullptr;
};

// The gate is awaited first, and failure and link are read after it opens, so a test can change
// the outcome while the request waits. A failure wins over a link; without one, link must hold a
// value, since it is dereferenced here.
inline QCoro::Task<QString> scriptedLink(LinkScript* script) {
  if (script->hold != nullptr) {
    co_await *script->hold;
  }
  if (script->failure) {
    std::rethrow_exception(script->failure);
  }
  co_return QString(*script->link);  // a copy: QCoro moves from what co_return names
}

// Takes its value by copy, so the rig's field is still whole after the task has moved its result
// out.
template <typename T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

class ConnectionRig {
 public:
  ConnectionRig() : prefs(dir.filePath("prefs.ini")) {
    ensureQtApp();
    L::init(QStringLiteral("en"));
    {
      // The preference goes into the file before prefs.init runs. The inner scope matters:
      // QSettings writes its changes out when it is destroyed.
      QSettings seed(dir.filePath("prefs.ini"), QSettings::IniFormat);
      seed.setValue("fx_haptics", true);
    }
    prefs.init();
    prefs.setSounds(true);
    fx.init();
    sound.played.clear();

    DesktopVlessService::Ports vpnPorts;
    // holdCheck is looked at when a check starts, so setting it later does not hold a check
    // already under way.
    vpnPorts.checkTunnel = [this](std::optional<ProxyEndpoint>) {
      return holdCheck != nullptr ? through(holdCheck) : nextCheck(&checks);
    };
    vpnPorts.resolve = [](QString) { return noAddress(); };
    realVpn = std::make_unique<DesktopVlessService>(channel, bridge, clock, "https://rules.test",
                                                    std::move(vpnPorts));
    demoVpn = std::make_unique<DemoVpnService>(clock);
    vpn = std::make_unique<VpnSwitch>(*realVpn, *demoVpn);
    vpn->setOnLog([this](const QString& text, ConsoleTone tone) { console.add(text, tone); });

    ConnectFlow::Ports ports;
    ports.signedIn = [this] { return signedIn; };
    ports.fetchLink = [this](QString id) {
      linkRequests.push_back(id);
      return scriptedLink(&linkScript);
    };
    ports.firstDemoServer = [this] { return demo; };
    ports.selectServer = [this](const VpnServerInfo& s) { selected.push_back(s.id); };
    ports.missingRuleSets = [this] { return ready(missingRuleSets); };
    ports.diagnoseNetwork = [this] { return ready(verdict); };
    ports.blockListSource = "runetfreedom";
    flow = std::make_unique<ConnectFlow>(
        ConnectFlow::Deps{*vpn, bridge, prefs, fx, console, nav, ui, clock}, std::move(ports));

    // Default answers under which a real connection comes up. A test changes one by answering the
    // same name again before it connects.
    host.answer("network.check", channel::ValueMap{});
    host.answer("helper.status", channel::ValueMap{{"installed", true}, {"reachable", true}});
    host.answer("connect", true);
    host.answer("disconnect", true);
    host.answer("stats", channel::ValueList{std::int64_t(0), std::int64_t(0)});
  }

  // The flow uses the switch and the switch uses both services, so users go before what they use.
  // Resetting here also ends the flow before linkRequests, demo and the other fields its ports
  // read, which are declared later and would otherwise be destroyed first.
  ~ConnectionRig() {
    flow.reset();
    vpn.reset();
    demoVpn.reset();
    realVpn.reset();
  }

  void advance(std::chrono::milliseconds d) {
    // The clock moves first and the event loop runs after it, so work released by the new time can
    // run before the test looks.
    clock.advance(d);
    pump();
  }
  bool consoleHas(const QString& text, std::optional<ConsoleTone> tone = std::nullopt) const {
    for (const ConsoleEntry& entry : console.entries()) {
      if (entry.text == text && (!tone || entry.tone == *tone)) {
        return true;
      }
    }
    return false;
  }
  int consoleCount(const QString& text) const {
    int n = 0;
    for (const ConsoleEntry& entry : console.entries()) {
      n += entry.text == text ? 1 : 0;
    }
    return n;
  }

  // Declaration order is construction order, and later members are built from earlier ones: link
  // before channel before bridge, and prefs, sound and haptics before fx.
  QTemporaryDir dir;
  channel::InProcessLink link;
  ManualClock clock;
  DesktopChannel channel{link.first()};
  DesktopBridge bridge{channel};
  ScriptedHost host{link.second()};
  AppPrefs prefs;
  RecordingSound sound;
  RecordingHaptics haptics;
  AppFx fx{prefs, sound, haptics};
  ConsoleLog console{[this] { return clock.now(); }};
  NavState nav;
  ScriptedUi ui;
  std::shared_ptr<TestView> view = std::make_shared<TestView>();
  std::deque<TunnelCheck> checks;
  Gate<TunnelCheck>* holdCheck = nullptr;  // when set, checks wait for it
  std::unique_ptr<DesktopVlessService> realVpn;
  std::unique_ptr<DemoVpnService> demoVpn;
  std::unique_ptr<VpnSwitch> vpn;  // what the app sees
  std::unique_ptr<ConnectFlow> flow;

  bool signedIn = true;
  LinkScript linkScript;
  std::vector<QString> linkRequests;
  // Set it to nullopt to offer the flow no demo server.
  std::optional<VpnServerInfo> demo = demoServer();
  std::vector<QString> selected;
  QStringList missingRuleSets;
  std::optional<NetworkVerdict> verdict;
};

}  // namespace zanvi::testing
