/*
 * Tests the desktop VPN service from connect request to final state, through the fixture's switch,
 * scripted host and manual clock. A test scripts the host's replies and the tunnel checks,
 * connects, then moves the clock to trigger the first check and the stats polls, or pushes `log`
 * and `exited` events as the core would. Results are read from the service's state, error text and
 * console lines, and from the calls the host recorded. Replies and checks must be in place before
 * the step that consumes them, because a check with nothing scripted counts as failed. The last
 * test covers the host name lookup alone.
 */
#include "app/core/vpn/desktop_vless_service.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "unit/app/core/vpn/service_fixture.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using channel::Value;
using channel::ValueList;
using channel::ValueMap;
using testing::kLink;
using testing::networkServer;
using testing::pump;
using testing::ScriptedHost;
using testing::ServiceTest;

TEST_F(ServiceTest, ProxyModeConnectsChecksAndPollsTotals) {
  tunnel = false;
  host.answer("connect", true);
  // One scripted check is enough: it succeeds at 800 ms, so no second one is asked for.
  checks = {TunnelCheck{true, QString("198.51.100.4"), QString("DE"), {}}};
  connect(networkServer(), QString(kLink));

  ASSERT_EQ(service->state(), VpnConnectionState::connected);
  EXPECT_TRUE(service->isRealTunnel());
  EXPECT_FALSE(service->tunnelActive());
  // Proxy mode skips the `permission` phase that the full tunnel goes through between `none` and
  // `core`.
  EXPECT_EQ(phases, (std::vector<ConnectPhase>{ConnectPhase::none, ConnectPhase::core,
                                               ConnectPhase::handshake, ConnectPhase::none}));
  const auto* call = host.last("connect");
  ASSERT_NE(call, nullptr);
  const auto* config = call->arguments.find("config");
  ASSERT_TRUE(config && config->as<std::string>());
  EXPECT_NE(config->as<std::string>()->find("vpn.example.com"), std::string::npos);
  EXPECT_EQ(*call->arguments.find("tunnel"), Value(false));
  EXPECT_EQ(*call->arguments.find("killSwitch"), Value(false));
  // In proxy mode the config keeps the server's name, so no lookup is made.
  EXPECT_TRUE(resolved.empty());
  EXPECT_TRUE(logged("system proxy: 127.0.0.1:20808", ConsoleTone::ok));

  // The first check is due 800 ms after connecting: nothing at 799 ms, one check at 800 ms. In
  // proxy mode it is sent through the local proxy port.
  advance(799ms);
  EXPECT_TRUE(checkProxies.empty());
  advance(1ms);
  ASSERT_EQ(checkProxies.size(), 1u);
  ASSERT_TRUE(checkProxies[0]);
  EXPECT_EQ(checkProxies[0]->host, "127.0.0.1");
  EXPECT_EQ(checkProxies[0]->port, 20808);
  EXPECT_EQ(service->exitText(), QString("198.51.100.4 · DE"));
  EXPECT_TRUE(logged("check: internet works · exit 198.51.100.4 · DE", ConsoleTone::ok));

  // 800 ms + 200 ms makes one full second, when the first stats poll brings the totals the fixture
  // scripts, 1000 up and 5000 down.
  advance(200ms);
  EXPECT_EQ(service->stats().bytesUp, 1000);
  EXPECT_EQ(service->stats().bytesDown, 5000);
  EXPECT_EQ(service->stats().elapsed, 1000ms);

  auto stop = service->disconnect();
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);
  EXPECT_EQ(host.count("disconnect"), 1);
  // The count is taken after the stop, so a poll timer that outlived the session would show as a
  // higher number within the next five seconds.
  const int polls = host.count("stats");
  advance(5s);
  EXPECT_EQ(host.count("stats"), polls);
}

TEST_F(ServiceTest, StatsPollsNeverOverlapAndIgnoreOddReplies) {
  tunnel = false;
  host.answer("connect", true);
  checks = {TunnelCheck{true, {}, {}, {}}};
  host.answers.erase("stats");  // held: the first poll stays outstanding
  connect(networkServer(), QString(kLink));
  // Three seconds cover three one-second poll turns, yet the host sees one call, because a new
  // poll waits until the outstanding one is answered.
  advance(3s);
  EXPECT_EQ(host.count("stats"), 1);
  // The held reply is released with one number where two are expected. The service ignores it,
  // leaving the totals at zero, and polling goes on a second later.
  host.held.back().second->success(ValueList{std::int32_t(5)});
  pump();
  EXPECT_EQ(service->stats().bytesUp, 0);
  advance(1s);
  EXPECT_EQ(host.count("stats"), 2);
}

// A key whose server is an address needs no lookup, and its full tunnel still gets the keyed
// way in for the TUN core: without it the service refuses the start.
TEST_F(ServiceTest, TunnelModeWithAnAddressKeepsItAndKeysTheHop) {
  host.answer("connect", true);
  checks = {TunnelCheck{true, QString("198.51.100.4"), {}, {}}};
  connect(networkServer(), QStringLiteral("vless://5f3c1e2a-8b7d-4c6e-9a1f-2d3b4c5e6f70@"
                                          "127.0.0.1:21911?type=tcp&security=none#Loopback"));
  ASSERT_EQ(service->state(), VpnConnectionState::connected);
  EXPECT_TRUE(resolved.empty());
  const auto* config = host.last("connect")->arguments.find("config")->as<std::string>();
  // `tunnel-in` is the inbound that the keyed hop adds to the config; the address itself must also
  // stay in it unchanged.
  EXPECT_NE(config->find("tunnel-in"), std::string::npos) << *config;
  EXPECT_NE(config->find("127.0.0.1"), std::string::npos) << *config;
}

TEST_F(ServiceTest, TunnelModeResolvesTheServerAndChecksDirect) {
  host.answer("connect", true);
  checks = {TunnelCheck{true, QString("198.51.100.4"), {}, {}}};
  connect(networkServer(), QString(kLink));
  ASSERT_EQ(service->state(), VpnConnectionState::connected);
  // Compared with proxy mode, `permission` comes first, before the core is started.
  EXPECT_EQ(phases, (std::vector<ConnectPhase>{ConnectPhase::none, ConnectPhase::permission,
                                               ConnectPhase::core, ConnectPhase::handshake,
                                               ConnectPhase::none}));
  EXPECT_EQ(resolved, std::vector<QString>{"vpn.example.com"});
  const auto* config = host.last("connect")->arguments.find("config")->as<std::string>();
  // The config carries the address from the fixture's lookup, not only the name from the link.
  EXPECT_NE(config->find("203.0.113.7"), std::string::npos);
  EXPECT_EQ(*host.last("connect")->arguments.find("tunnel"), Value(true));
  EXPECT_TRUE(logged("tunnel: all traffic via the Zanvi VPN service · server 203.0.113.7",
                     ConsoleTone::ok));
  EXPECT_TRUE(service->tunnelActive());
  advance(800ms);
  ASSERT_EQ(checkProxies.size(), 1u);
  // An empty proxy means the check goes out directly: with all traffic in the tunnel, a plain
  // request already tests it.
  EXPECT_FALSE(checkProxies[0]);
}

TEST_F(ServiceTest, DisconnectDuringTheNameLookupSendsNoConnect) {
  holdLookup = true;
  host.answer("connect", true);
  connect(networkServer(), QString(kLink));
  // This proves that the connect is parked in the lookup, so the disconnect below really lands in
  // the middle of it.
  ASSERT_TRUE(lookup.waiting());
  auto stop = service->disconnect();
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);
  // The late answer resumes the abandoned connect, which has to notice that it was cancelled
  // before it sends anything to the host or touches the state.
  lookup.open(QString("203.0.113.7"));
  pump();
  EXPECT_EQ(host.count("connect"), 0);
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);
  EXPECT_EQ(service->currentServer(), std::nullopt);
}

// One row of the failure table: `name` becomes the test's suffix, `script` prepares the host, and
// `expected` is the full error text, compared exactly.
struct ConnectFailureCase {
  const char* name;
  std::function<void(ScriptedHost&)> script;
  const char* link;
  QString expected;
};

class ConnectFailures : public ServiceTest,
                        public ::testing::WithParamInterface<ConnectFailureCase> {};

TEST_P(ConnectFailures, EndInErrorWithTheirText) {
  tunnel = false;
  GetParam().script(host);
  connect(networkServer(), QString(GetParam().link));
  EXPECT_EQ(service->state(), VpnConnectionState::error);
  EXPECT_EQ(service->errorMessage(), GetParam().expected);
  // The host never reported a running core, so there is nothing to stop and no `disconnect` is
  // sent.
  EXPECT_EQ(host.count("disconnect"), 0);
  EXPECT_FALSE(service->isRealTunnel());
  // Five seconds is well past the 800 ms of the first check, so a check left scheduled by the
  // failed attempt would show up here.
  advance(5s);
  EXPECT_TRUE(checkProxies.empty());
}

// The returned closure copies two pointers, not the text, so it must be given strings that outlive
// the test run; the literals in the table do.
auto fails(const char* code, const char* message) {
  return [=](ScriptedHost& host) { host.fail("connect", code, message); };
}

// The rows cover three ways to pick the text. Some codes have a fixed text that drops the host's
// message, such as `needs_admin` with "x". Others put the message into their own sentence, such as
// `tun_start_failed`. An unlisted code shows the host's message as it is, or the code itself when
// the message is empty, as in "Connection error (bad_args)". A reply of false or null counts as a
// core that did not start.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectFailures,
    ::testing::Values(
        ConnectFailureCase{"replyFalse", [](ScriptedHost& h) { h.answer("connect", false); }, kLink,
                           "Could not start the core."},
        ConnectFailureCase{"replyNull", [](ScriptedHost& h) { h.answer("connect", Value()); },
                           kLink, "Could not start the core."},
        ConnectFailureCase{"coreStart", fails("core_start_failed", "порт занят"), kLink,
                           "The core did not start: порт занят"},
        ConnectFailureCase{"needsAdmin", fails("needs_admin", "x"), kLink,
                           "The all-traffic mode needs the Zanvi VPN service. Install Zanvi VPN "
                           "with the installer or pick proxy mode in Settings."},
        ConnectFailureCase{"serviceUnavailable", fails("service_unavailable", "x"), kLink,
                           "The Zanvi VPN service is not responding. Restart the computer or "
                           "reinstall Zanvi VPN."},
        ConnectFailureCase{"tunStart", fails("tun_start_failed", "нет TUN"), kLink,
                           "Could not turn on the all-traffic mode: нет TUN"},
        ConnectFailureCase{"otherWithMessage", fails("config_write_failed", "Не удалось записать"),
                           kLink, "Не удалось записать"},
        ConnectFailureCase{"otherWithoutMessage", fails("bad_args", ""), kLink,
                           "Connection error (bad_args)"},
        ConnectFailureCase{"notLinked", [](ScriptedHost& h) { h.detach(); }, kLink,
                           "The desktop_vless native module is not linked — see "
                           "DESKTOP_WINDOWS_SETUP.md."}),
    [](const auto& info) { return std::string(info.param.name); });

// The text sends the reader to a document; it has to be there, at the root.
TEST_F(ServiceTest, NotLinkedNamesADocumentThatExists) {
  host.detach();
  connect(networkServer(), QString(kLink));
  ASSERT_TRUE(service->errorMessage().has_value());
  // The pattern takes the last word before the closing full stop, so "see
  // DESKTOP_WINDOWS_SETUP.md." gives "DESKTOP_WINDOWS_SETUP.md". Rewording the message so that it
  // no longer ends this way fails the match below.
  const auto named =
      QRegularExpression(QStringLiteral(R"( see (\S+\.md)\.$)")).match(*service->errorMessage());
  ASSERT_TRUE(named.hasMatch()) << service->errorMessage()->toStdString();
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZANVI_SOURCE_DIR) /
                                               named.captured(1).toStdString()))
      << named.captured(1).toStdString();
}

// The link has a scheme but no server, so the attempt ends in an error before the host is asked
// for anything.
TEST_F(ServiceTest, UnusableLinkSaysCouldNotConnect) {
  connect(networkServer(), QString("vless://"));
  EXPECT_EQ(service->state(), VpnConnectionState::error);
  EXPECT_TRUE(service->errorMessage()->startsWith("Could not connect: "));
  EXPECT_EQ(host.count("connect"), 0);
}

// An exit code of -1 has a text of its own, while another code is printed inside a general one. In
// both cases the totals are reset, polling stops and no `disconnect` is sent, since the core is
// already gone. The second round connects straight from the error state that the first one left.
TEST_F(ServiceTest, ExitedReportsTheCoreUnlessTheUserStopped) {
  struct Case {
    Value code;
    QString expected;
  };
  for (const Case& c :
       {Case{std::int32_t(-1),
             "Lost contact with the system helper. Reinstall it in Settings → Protection mode."},
        Case{std::int32_t(-1073741819),
             "The core exited (code -1073741819). See the console on the home screen."}}) {
    tunnel = false;
    host.answer("connect", true);
    checks = {TunnelCheck{true, {}, {}, {}}};
    connect(networkServer(), QString(kLink));
    ASSERT_EQ(service->state(), VpnConnectionState::connected);
    host.push("exited", c.code);
    pump();
    EXPECT_EQ(service->state(), VpnConnectionState::error);
    EXPECT_EQ(service->errorMessage(), c.expected);
    EXPECT_EQ(service->stats(), VpnSessionStats::zero());
    const int polls = host.count("stats");
    advance(3s);
    EXPECT_EQ(host.count("stats"), polls);
    EXPECT_EQ(host.count("disconnect"), 0);
  }

  host.answer("connect", true);
  connect(networkServer(), QString(kLink));
  auto stop = service->disconnect();
  pump();
  // After a disconnect asked for by the user, the same event is the expected end of the core and
  // must not turn the state into an error.
  host.push("exited", std::int32_t(1));
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);
  EXPECT_EQ(service->errorMessage(), std::nullopt);
}

// The kill switch: a drop of a full-tunnel connection leaves the service's block up and says
// so; only a disconnect (or a reconnect) ends it, and a block that cannot be lifted is told.
TEST_F(ServiceTest, KillSwitchKeepsADropBlockedUntilDisconnectLiftsIt) {
  const QString blocked = "The VPN dropped — internet is blocked until you reconnect or disconnect";
  const QString address = QStringLiteral(
      "vless://5f3c1e2a-8b7d-4c6e-9a1f-2d3b4c5e6f70@"
      "127.0.0.1:21911?type=tcp&security=none#Loopback");
  killSwitch = true;
  killSwitchLan = true;
  host.answer("connect", true);
  host.answer("killswitch.lift", true);
  checks = {TunnelCheck{true, QString("198.51.100.4"), {}, {}}};
  connect(networkServer(), address);
  ASSERT_EQ(service->state(), VpnConnectionState::connected);
  EXPECT_EQ(*host.last("connect")->arguments.find("killSwitch"), Value(true));
  EXPECT_EQ(*host.last("connect")->arguments.find("killSwitchLan"), Value(true));

  host.push("exited", std::int32_t(1));
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::error);
  EXPECT_TRUE(service->internetBlocked());
  // The block's text comes first and the reason follows on a line of its own, so only the
  // beginning is compared.
  EXPECT_TRUE(service->errorMessage()->startsWith(blocked + "\nThe core exited (code 1)."))
      << service->errorMessage()->toStdString();
  EXPECT_EQ(host.count("killswitch.lift"), 0) << "a drop never lifts the block";

  auto stop = service->disconnect();
  pump();
  EXPECT_EQ(host.count("killswitch.lift"), 1);
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);
  EXPECT_FALSE(service->internetBlocked());

  // The check failing twice drops it too: blocked, not "internet is back".
  checks = {TunnelCheck{}, TunnelCheck{}};
  connect(networkServer(), address);
  // Ten seconds leave room for the first check, the retry and the short wait before the drop.
  // There is no reason line this time, so the whole text is compared.
  advance(10s);
  EXPECT_EQ(service->state(), VpnConnectionState::error);
  EXPECT_EQ(service->errorMessage(), blocked);
  EXPECT_TRUE(service->internetBlocked());

  // A lift the service refuses leaves the block and says what to do.
  host.answer("killswitch.lift", false);
  // The refused lift keeps `internetBlocked` true and the state in error; a disconnected state
  // here would hide that traffic is still cut off.
  auto failed = service->disconnect();
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::error);
  EXPECT_TRUE(service->errorMessage()->startsWith("Could not lift the internet block."));
  EXPECT_TRUE(service->internetBlocked());

  // Proxy mode has no block: the switch is not sent and nothing is lifted.
  host.answer("killswitch.lift", true);
  // The refused lift left a block behind, so it is cleared first. The count is taken after that,
  // which means that only a lift made by the proxy session could change it.
  auto lifted = service->liftBlock();
  pump();
  tunnel = false;
  const int lifts = host.count("killswitch.lift");
  checks = {TunnelCheck{true, QString("198.51.100.4"), {}, {}}};
  connect(networkServer(), QString(kLink));
  // `killSwitch` is still true in the fixture, so the false sent here comes from the service,
  // which drops the setting in proxy mode.
  EXPECT_EQ(*host.last("connect")->arguments.find("killSwitch"), Value(false));
  host.push("exited", std::int32_t(1));
  pump();
  EXPECT_FALSE(service->internetBlocked());
  auto plain = service->disconnect();
  pump();
  EXPECT_EQ(host.count("killswitch.lift"), lifts);
}

TEST_F(ServiceTest, AnAppStartedAfterACrashFindsTheBlock) {
  host.answer("killswitch.status", true);
  host.answer("killswitch.lift", true);
  // No connection was made in this test: the block is known only from the host's status reply. The
  // real service is asked directly, and the result is read through the switch in front of it.
  auto find = real->findBlock();
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::error);
  EXPECT_TRUE(service->internetBlocked());
  EXPECT_EQ(service->errorMessage(),
            "The VPN dropped — internet is blocked until you reconnect or disconnect");
  // A disconnect lifts a block that was found in the same way as one left by a drop in this
  // session.
  auto stop = service->disconnect();
  pump();
  EXPECT_EQ(host.count("killswitch.lift"), 1);
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);

  // Nothing found, or a service that cannot say: nothing shown.
  host.answer("killswitch.status", Value());
  auto again = real->findBlock();
  pump();
  EXPECT_EQ(service->state(), VpnConnectionState::disconnected);
  EXPECT_FALSE(service->internetBlocked());
}

// The stamp is cut with or without the leading zone offset, along with the spaces after it. The
// blank line and the null payload give no console line, so four pushes leave two lines. The level
// sets the tone: `ERROR` shows as an error, `INFO` as a warning.
TEST_F(ServiceTest, CoreLogLinesReachTheConsoleWithoutTheirStamp) {
  host.push("log", "+0300 2026-01-01 12:00:00 ERROR dns: exchange failed");
  host.push("log", "2026-01-01 12:00:01   INFO inbound started");
  host.push("log", "   ");
  host.push("log", Value());
  pump();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            std::make_pair(QString("core: ERROR dns: exchange failed"), ConsoleTone::err));
  EXPECT_EQ(lines[1], std::make_pair(QString("core: INFO inbound started"), ConsoleTone::warn));
}

// Two failed checks drop the connection; three dial failures to the key's server change the text.
TEST_F(ServiceTest, FailedCheckTwiceStopsWithTheRightText) {
  const QString dial =
      "ERROR [123] outbound/vless[proxy]: using outbound/vless[proxy]: dial tcp "
      "203.0.113.7:443: i/o timeout";
  const QString keyLine =
      "key server not responding: 203.0.113.7:443 · unreachable from this network (ISP block "
      "or server down). in happ/outline it only works on top of another vpn";
  // Two failures stay below the limit of three. Four go past it, which also shows that the key
  // line is printed once and not again for later failures.
  for (int dials : {2, 4}) {
    lines.clear();
    tunnel = false;
    host.answer("connect", true);
    const TunnelCheck silent{false, {}, {}, QString("нет ответа")};
    // Both the first check and its retry fail; a single failed check leaves the connection up.
    checks = {silent, silent};
    connect(networkServer(), QString(kLink));
    for (int i = 0; i < dials; ++i) {
      host.push("log", dial.toStdString());
    }
    pump();
    const auto keyLines =
        std::count(lines.begin(), lines.end(), std::make_pair(keyLine, ConsoleTone::err));
    EXPECT_EQ(keyLines, dials >= 3 ? 1 : 0);

    // The host's counters run on across both rounds, so the second one needs its own starting
    // value.
    const int stops = host.count("disconnect");
    advance(800ms);
    EXPECT_TRUE(logged("check: no answer, trying once more", ConsoleTone::warn));
    EXPECT_EQ(service->state(), VpnConnectionState::connected);
    advance(3s);
    EXPECT_TRUE(logged("check: no traffic (нет ответа)", ConsoleTone::err));
    // The core's last lines are still on their way: the text waits for them.
    EXPECT_EQ(host.count("disconnect"), stops);
    // The stop is sent only after this wait, and the text is chosen by then: with four failed
    // dials it blames the key's server, with two it says that no traffic passes.
    advance(1500ms);
    EXPECT_EQ(host.count("disconnect"), stops + 1);
    EXPECT_EQ(service->state(), VpnConnectionState::error);
    EXPECT_EQ(service->errorMessage(),
              dials >= 3 ? "This key's server is not responding. The connection was dropped, "
                           "internet is back."
                         : "The tunnel came up but no traffic passes through it. The connection "
                           "was dropped, internet is back.");
    EXPECT_EQ(service->exitText(), std::nullopt);
    host.push("exited", std::int32_t(1));  // the host's own stop report is ignored
    pump();
    EXPECT_EQ(service->state(), VpnConnectionState::error);
  }
}

// Failed dials as the real core logs them (sing-box 1.14, run with --disable-color): Go puts
// "connect: " before a refusal or a missing route, not before a time-out. A failed dial of the
// direct outbound is not the key's server.
TEST_F(ServiceTest, CountsFailedDialsAsTheRealCoreLogsThem) {
  struct Case {
    const char* line;
    const char* address;  // empty: not a failed dial to the key's server
  };
  const Case cases[] = {
      {"+0000 2026-12-17 13:49:44 ERROR [147511259 4ms] connection: open connection to "
       "trace.rig.test:80 using outbound/vless[proxy]: dial tcp 192.0.2.2:10999: connect: "
       "connection refused",
       "192.0.2.2:10999"},
      {"+0000 2026-12-17 13:49:44 ERROR [3884145934 3.6s] connection: open connection to "
       "trace.rig.test:80 using outbound/vless[proxy]: dial tcp 192.0.2.3:443: connect: no "
       "route to host",
       "192.0.2.3:443"},
      {"+0000 2026-12-17 13:49:44 ERROR [279041198 5s] connection: open connection to "
       "trace.rig.test:80 using outbound/trojan[proxy]: dial tcp 192.0.2.9:443: i/o timeout",
       "192.0.2.9:443"},
      {"+0000 2026-12-17 13:49:44 ERROR [147511260 1ms] connection: open connection to "
       "unlisted.test:80 using outbound/direct[direct]: dial tcp 192.0.2.2:80: connect: "
       "connection refused",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    lines.clear();
    host.answer("connect", true);
    checks = {TunnelCheck{true, QString("192.0.2.2"), QString("NL"), {}}};
    connect(networkServer(), QString(kLink));
    // Three is exactly the number of failures that brings up the key line.
    for (int i = 0; i < 3; ++i) {
      host.push("log", std::string(c.line));
    }
    pump();
    const QString keyLine = QString("key server not responding: ") + c.address + " · ";
    const bool counted = *c.address != '\0';
    // The first expectation matches the bare prefix, so a report with a wrong address still
    // counts. The second one then requires the right address and the error tone.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& line) {
                              return line.first.startsWith("key server not responding: ");
                            }),
              counted ? 1 : 0);
    EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                          [&](const auto& line) {
                            return line.first.startsWith(keyLine) &&
                                   line.second == ConsoleTone::err;
                          }),
              counted);
  }
}

TEST_F(ServiceTest, MeasureDelayProbesTheLinksServer) {
  host.answer("probe.tcp", std::int32_t(31));
  std::optional<int> delay;
  // The coroutine writes its result through a reference to `delay`, so it has to finish in the
  // pump below, while that variable is alive.
  auto task = [](VpnService& s, std::optional<int>& out) -> QCoro::Task<void> {
    out = co_await s.measureDelay(QString(kLink));
  }(*service, delay);
  pump();
  EXPECT_EQ(delay, 31);
  EXPECT_EQ(*host.last("probe.tcp")->arguments.find("host"), Value("vpn.example.com"));
  EXPECT_EQ(*host.last("probe.tcp")->arguments.find("port"), Value(std::int32_t(443)));

  // A value is put in first, so the empty result below shows that the call finished and overwrote
  // it, instead of never having run.
  delay = 5;
  auto bad = [](VpnService& s, std::optional<int>& out) -> QCoro::Task<void> {
    out = co_await s.measureDelay(QString("not a link"));
  }(*service, delay);
  pump();
  EXPECT_EQ(delay, std::nullopt);
}

// The request's routing is what the host is asked to run.
TEST_F(ServiceTest, RequestRoutingReachesTheHostsConnect) {
  struct Case {
    bool tunnel;
    DomainRoutingRule rule;
    const char* finalOutbound;
    bool ruleSets;
  };
  host.answer("connect", true);
  // With the default rule everything goes to `proxy`. The other two modes send unmatched traffic
  // to `direct`: `onlyBlocked` relies on rule sets, while `onlySelected` lists its domains in the
  // route itself, so `example.org` must appear there and in no other case.
  for (const Case& c :
       {Case{false, DomainRoutingRule{}, "proxy", false},
        Case{true, DomainRoutingRule{DomainRoutingMode::onlyBlocked, {}}, "direct", true},
        Case{false, DomainRoutingRule{DomainRoutingMode::onlySelected, {"example.org"}}, "direct",
             false}}) {
    tunnel = c.tunnel;
    rule = c.rule;
    checks = {TunnelCheck{true, {}, {}, {}}};
    connect(networkServer(), QString(kLink));
    ASSERT_EQ(service->state(), VpnConnectionState::connected);
    const auto* call = host.last("connect");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(*call->arguments.find("tunnel"), Value(c.tunnel));
    const auto config = nlohmann::json::parse(*call->arguments.find("config")->as<std::string>());
    const auto& route = config.at("route");
    EXPECT_EQ(route.at("final"), c.finalOutbound);
    EXPECT_EQ(route.contains("rule_set"), c.ruleSets);
    EXPECT_EQ(route.dump().find("example.org") != std::string::npos, !c.rule.domains.empty());
    auto stop = service->disconnect();
    pump();
  }
}

TEST(ResolveHostName, AnswersTheFirstAddressOrNoneAtTheLimit) {
  testing::ensureQtApp();
  ManualClock clock;
  const std::optional<QString> local =
      QCoro::waitFor(resolveHostName(clock, QStringLiteral("localhost"), 5s));
  ASSERT_TRUE(local);
  EXPECT_TRUE(*local == "127.0.0.1" || *local == "::1") << local->toStdString();

  // The system's answer comes through the event loop; the limit on the clock wins here.
  std::optional<std::optional<QString>> raced;
  auto task = [](Clock& c, std::optional<std::optional<QString>>& out) -> QCoro::Task<void> {
    out = co_await resolveHostName(c, QStringLiteral("localhost"), 5s);
  }(clock, raced);
  // The event loop does not run between these steps, so the system's answer cannot arrive and only
  // the limit can end the wait: still open at 4999 ms, ended without an address at 5000 ms.
  clock.advance(4999ms);
  EXPECT_FALSE(raced);
  clock.advance(1ms);
  ASSERT_TRUE(raced);
  EXPECT_EQ(*raced, std::nullopt);
  // The pump gives the system's late answer a chance to arrive; it must not replace the result
  // already given.
  pump();
  EXPECT_EQ(*raced, std::nullopt);
}

}  // namespace
}  // namespace zanvi
