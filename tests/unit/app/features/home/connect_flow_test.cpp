#include "app/features/home/connect_flow.h"
#include "app/features/home/key_failures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/api/api_errors.h"
#include "unit/app/support/connection_rig.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using channel::Value;
using channel::ValueMap;
using testing::ConnectionRig;
using testing::Gate;
using testing::pump;

class ConnectFlowTest : public ::testing::Test, public ConnectionRig {
 protected:
  void start(const VpnServerInfo& server) {
    running = flow->start(view, server);
    pump();
  }
  const Value* lastConnectArg(const char* key) const {
    const auto* call = host.last("connect");
    return call ? call->arguments.find(key) : nullptr;
  }
  // The routing the last connect asked the host for, read back from the core's configuration:
  // all traffic goes to the proxy and no blocked-site lists are loaded.
  bool lastConnectRoutesAllTraffic() const {
    const Value* config = lastConnectArg("config");
    if (config == nullptr || config->as<std::string>() == nullptr) {
      return false;
    }
    const auto route = nlohmann::json::parse(*config->as<std::string>()).at("route");
    return route.at("final") == "proxy" && !route.contains("rule_set");
  }
  QCoro::Task<void> running;
};

TEST_F(ConnectFlowTest, NetworkServerGetsItsKeyAndConnects) {
  start(testing::networkServer());
  EXPECT_EQ(linkRequests, std::vector<QString>{"de-fra-2"});
  EXPECT_TRUE(consoleHas("key received · de-fra-2", ConsoleTone::ok));
  EXPECT_FALSE(flow->fetchingKey());
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
  EXPECT_EQ(*lastConnectArg("tunnel"), Value(true));
  EXPECT_EQ(host.count("network.check"), 1);
  EXPECT_EQ(host.count("helper.status"), 1);
  EXPECT_TRUE(ui.sheets.empty());
}

TEST_F(ConnectFlowTest, StopWhileTheKeyIsRequestedDropsTheKey) {
  Gate<int> hold;
  linkScript.hold = &hold;
  start(testing::networkServer());
  EXPECT_TRUE(flow->fetchingKey());
  auto stopping = flow->stop(view);
  pump();
  EXPECT_FALSE(flow->fetchingKey());
  hold.open(1);
  pump();
  EXPECT_EQ(host.count("connect"), 0);
  EXPECT_EQ(vpn->state(), VpnConnectionState::disconnected);
  EXPECT_FALSE(consoleHas("key received · de-fra-2"));
}

TEST_F(ConnectFlowTest, OwnKeyConnectsWithoutTheBackend) {
  start(testing::customKey());
  EXPECT_TRUE(linkRequests.empty());
  EXPECT_TRUE(consoleHas("own key · vless · tls · vpn.example.com:443"));
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
}

TEST_F(ConnectFlowTest, GuestSheetOffersSignInOrTheDemo) {
  signedIn = false;
  ui.choice = "demo";
  start(testing::networkServer());
  ASSERT_EQ(ui.sheets.size(), 1u);
  const SheetSpec& sheet = ui.sheets[0];
  EXPECT_EQ(sheet.heading, "ZANVI NETWORK — ACCOUNT REQUIRED");
  EXPECT_TRUE(sheet.text.startsWith(testing::networkServer().label() +
                                    " is a Zanvi network server: the key is issued"));
  ASSERT_EQ(sheet.buttons.size(), 2u);
  EXPECT_EQ(sheet.buttons[0].label, "Sign in or create an account");
  EXPECT_EQ(sheet.buttons[1].label, "Try the demo · " + testing::demoServer().cityName());
  EXPECT_EQ(selected, std::vector<QString>{"de-fra-1"});
  EXPECT_EQ(vpn->currentServer()->id, "de-fra-1");
  advance(1100ms);
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
  EXPECT_FALSE(vpn->isRealTunnel());
  EXPECT_TRUE(host.calls.empty());

  ui.choice = "login";
  start(testing::networkServer());
  EXPECT_EQ(ui.routes, std::vector<QString>{"/login"});

  ui.choice.reset();
  start(testing::networkServer());
  EXPECT_EQ(ui.routes.size(), 1u);
  EXPECT_EQ(selected.size(), 1u);
}

TEST_F(ConnectFlowTest, ProxyChoiceInTheServiceSheetSticks) {
  host.answer("helper.status", ValueMap{{"installed", false}});
  ui.choice = "proxy";
  start(testing::networkServer());
  ASSERT_EQ(ui.sheets.size(), 1u);
  EXPECT_EQ(ui.sheets[0].heading, "ZANVI VPN SERVICE");
  // The offer names this platform's service and prompt, not another's.
#ifdef Q_OS_WIN
  EXPECT_THAT(ui.sheets[0].text.toStdString(), ::testing::HasSubstr("Windows service"));
#else
  EXPECT_THAT(ui.sheets[0].text.toStdString(), ::testing::Not(::testing::HasSubstr("Windows")));
  EXPECT_THAT(ui.sheets[0].text.toStdString(), ::testing::HasSubstr("system service"));
#endif
  EXPECT_EQ(ui.sheets[0].footnote,
            "PROXY MODE: NO PASSWORD, BUT APPS THAT IGNORE THE SYSTEM PROXY GO DIRECT");
  EXPECT_FALSE(prefs.desktopTunnel());
  EXPECT_EQ(*lastConnectArg("tunnel"), Value(false));

  start(testing::networkServer());
  EXPECT_EQ(ui.sheets.size(), 1u);
  EXPECT_EQ(host.count("connect"), 2);
  EXPECT_EQ(*lastConnectArg("tunnel"), Value(false));
}

struct InstallCase {
  const char* name;
  std::function<void(testing::ScriptedHost&)> script;
  bool connects;
  const char* line;   // console line, or null
  const char* snack;  // short message, or null
};

class ServiceInstall : public ConnectFlowTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(ServiceInstall, EndsAsTheHostAnswers) {
  host.answer("helper.status", ValueMap{{"installed", true}, {"reachable", false}});
  ui.choice = "install";
  GetParam().script(host);
  start(testing::networkServer());
  EXPECT_EQ(host.count("helper.install"), 1);
  EXPECT_EQ(host.count("connect"), GetParam().connects ? 1 : 0);
  if (GetParam().line != nullptr) {
    EXPECT_TRUE(consoleHas(GetParam().line));
  } else {
    for (const ConsoleEntry& entry : console.entries()) {
      EXPECT_FALSE(entry.text.contains("helper")) << entry.text.toStdString();
    }
  }
  if (GetParam().snack != nullptr) {
    ASSERT_EQ(ui.snacks.size(), 1u);
    EXPECT_EQ(ui.snacks[0].text, GetParam().snack);
  } else {
    EXPECT_TRUE(ui.snacks.empty());
  }
  EXPECT_TRUE(prefs.desktopTunnel());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ServiceInstall,
    ::testing::Values(InstallCase{"declined",
                                  [](testing::ScriptedHost& h) {
                                    h.fail("helper.install", "helper_failed", "cancelled");
                                  },
                                  false, nullptr, nullptr},
                      InstallCase{
                          "refused",
                          [](testing::ScriptedHost& h) {
                            h.fail("helper.install", "helper_failed",
                                   "Установка службы завершилась с кодом 3.");
                          },
                          false, "helper: Установка службы завершилась с кодом 3.",
                          "Could not install the helper: Установка службы завершилась с кодом 3."},
                      InstallCase{"silent",
                                  [](testing::ScriptedHost& h) {
                                    h.answer("helper.install", ValueMap{{"installed", true}});
                                  },
                                  false, "helper installed but not responding",
                                  "Helper installed but not responding — try again"},
                      InstallCase{"installed",
                                  [](testing::ScriptedHost& h) {
                                    h.answer("helper.install", ValueMap{{"installed", true},
                                                                        {"reachable", true},
                                                                        {"version", "0.2.1"}});
                                  },
                                  true, "system helper installed · v0.2.1", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectFlowTest, HostCheckFailuresReachTheCaller) {
  host.detach();
  bool thrown = false;
  auto task = [](ConnectFlow& f, testing::ConnectionRig& rig, bool& out) -> QCoro::Task<void> {
    try {
      co_await f.start(rig.view, testing::networkServer());
    } catch (const DesktopChannelNotLinked&) {
      out = true;
    }
  }(*flow, *this, thrown);
  pump();
  EXPECT_TRUE(thrown);
}

TEST_F(ConnectFlowTest, BlockedSitesFallBackToAllTrafficWhenListsAreUnreachable) {
  prefs.setDomainRouting(DomainRoutingRule{DomainRoutingMode::onlyBlocked, {}});
  missingRuleSets = {"geosite-ru-blocked", "geoip-ru-blocked"};
  start(testing::networkServer());
  EXPECT_TRUE(
      consoleHas("blocked-site lists unavailable (geosite-ru-blocked, geoip-ru-blocked) · "
                 "all traffic through vpn this time",
                 ConsoleTone::warn));
  EXPECT_TRUE(lastConnectRoutesAllTraffic());
  EXPECT_EQ(prefs.domainRouting().mode, DomainRoutingMode::onlyBlocked);
  EXPECT_EQ(host.count("connect"), 1);
}

TEST_F(ConnectFlowTest, BlockedSitesRetryOnceWhenTheCoreCannotFetchTheLists) {
  prefs.setDomainRouting(DomainRoutingRule{DomainRoutingMode::onlyBlocked, {}});
  int connects = 0;
  host.answers["connect"] = [&connects](const channel::MethodCall&, channel::MethodResult& r) {
    if (connects++ == 0) {
      r.error("core_start_failed", "FATAL initialize rule-set[geosite-ru-blocked]: timeout");
    } else {
      r.success(true);
    }
  };
  start(testing::networkServer());
  EXPECT_TRUE(consoleHas("routing: only blocked sites through vpn · lists runetfreedom"));
  EXPECT_EQ(vpn->state(), VpnConnectionState::error);
  advance(399ms);
  EXPECT_EQ(host.count("connect"), 1);
  advance(1ms);
  EXPECT_EQ(host.count("connect"), 2);
  EXPECT_TRUE(
      consoleHas("the core could not fetch the blocked-site lists through the node · all "
                 "traffic through vpn this time",
                 ConsoleTone::warn));
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
  EXPECT_TRUE(lastConnectRoutesAllTraffic());
  EXPECT_EQ(prefs.domainRouting().mode, DomainRoutingMode::onlyBlocked);
}

TEST_F(ConnectFlowTest, BlockedSitesWaitForTheCheckBeforeJudging) {
  prefs.setDomainRouting(DomainRoutingRule{DomainRoutingMode::onlyBlocked, {}});
  checks = {TunnelCheck{}, TunnelCheck{}};  // both checks fail
  start(testing::networkServer());
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
  console.add("core: ERROR rule_set geosite: dial failed");
  // The check fails twice, waits for the core's last log lines and drops the connection.
  advance(3800ms);
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
  advance(1500ms);
  EXPECT_EQ(vpn->state(), VpnConnectionState::error);
  EXPECT_EQ(host.count("connect"), 1);
  advance(400ms);
  EXPECT_EQ(host.count("connect"), 2);
}

TEST_F(ConnectFlowTest, BlockedSitesStopWaitingForTheCheckAfterTwelveSeconds) {
  prefs.setDomainRouting(DomainRoutingRule{DomainRoutingMode::onlyBlocked, {}});
  Gate<TunnelCheck> hold;
  holdCheck = &hold;
  start(testing::networkServer());
  ASSERT_EQ(vpn->state(), VpnConnectionState::connected);
  advance(12s);
  EXPECT_TRUE(running.isReady());
  EXPECT_EQ(host.count("connect"), 1);
  EXPECT_EQ(vpn->state(), VpnConnectionState::connected);
  hold.open(TunnelCheck{true, QString("198.51.100.4"), {}, {}});
}

struct KeyFailureCase {
  const char* name;
  std::function<std::exception_ptr()> failure;
  std::optional<NetworkVerdict> verdict;
  QString error;  // flow's error afterwards; empty for none
  QString line;   // console line; empty for none
  QString snack;  // empty for none
  bool errorSound;
};

class KeyFailures : public ConnectFlowTest, public ::testing::WithParamInterface<KeyFailureCase> {};

TEST_P(KeyFailures, BecomeErrorsLinesAndMessages) {
  linkScript.failure = GetParam().failure();
  verdict = GetParam().verdict;
  start(testing::networkServer());
  EXPECT_FALSE(flow->fetchingKey());
  EXPECT_EQ(flow->errorText(), GetParam().error);
  if (!GetParam().line.isEmpty()) {
    EXPECT_TRUE(consoleHas(GetParam().line));
  }
  if (GetParam().snack.isEmpty()) {
    EXPECT_TRUE(ui.snacks.empty());
  } else {
    ASSERT_FALSE(ui.snacks.empty());
    EXPECT_EQ(ui.snacks[0].text, GetParam().snack);
  }
  EXPECT_EQ(std::count(sound.played.begin(), sound.played.end(), "error"),
            GetParam().errorSound ? 1 : 0);
  EXPECT_EQ(host.count("connect"), 0);
}

const QString kNoInternet = "No internet on this computer. Check the network cable or Wi\u2011Fi.";

INSTANTIATE_TEST_SUITE_P(
    Table, KeyFailures,
    ::testing::Values(
        KeyFailureCase{"sessionExpired",
                       [] { return std::make_exception_ptr(AuthRequiredException()); },
                       std::nullopt, "", "", "Session expired — sign in again", false},
        KeyFailureCase{"paidPlan",
                       [] { return std::make_exception_ptr(PaidPlanRequiredException()); },
                       std::nullopt, "This server is available on Plus and Premium plans.",
                       "key: Plus or Premium plan required",
                       "This server is available on Plus and Premium plans.", false},
        KeyFailureCase{
            "serverGone", [] { return std::make_exception_ptr(BackendFailure("server_inactive")); },
            NetworkVerdict::whitelist, "This server is unavailable right now. Try another one.",
            "key: This server is unavailable right now. Try another one.",
            "This server is unavailable right now. Try another one.", true},
        KeyFailureCase{"offlineWhitelist",
                       [] {
                         return std::make_exception_ptr(
                             NetworkFailure(NetworkFailureKind::hostLookup,
                                            "Host api.test not found", "api.test"));
                       },
                       NetworkVerdict::whitelist,
                       "Your carrier has a whitelist on: outside traffic is blocked. Wi-Fi helps.",
                       "network: carrier whitelist", kNoInternet, true},
        KeyFailureCase{"offlineNoInternet",
                       [] {
                         return std::make_exception_ptr(NetworkFailure(
                             NetworkFailureKind::unreachable, "Network unreachable", "api.test"));
                       },
                       NetworkVerdict::noInternet, kNoInternet, "network: no internet", kNoInternet,
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectFlowTest, ExpiredSessionOpensSignInAndPlansActionSwitchesTab) {
  linkScript.failure = std::make_exception_ptr(AuthRequiredException());
  start(testing::networkServer());
  EXPECT_EQ(ui.routes, std::vector<QString>{"/login"});

  linkScript.failure = std::make_exception_ptr(PaidPlanRequiredException());
  ui.snacks.clear();
  start(testing::networkServer());
  ASSERT_EQ(ui.snacks.size(), 1u);
  EXPECT_EQ(ui.snacks[0].actionLabel, "Plans");
  ui.snacks[0].onAction();
  EXPECT_EQ(nav.index(), NavState::Tab::Plans);
}

TEST_F(ConnectFlowTest, NothingIsShownOnceTheViewIsGone) {
  host.answer("helper.status", ValueMap{});
  ui.choice = "install";
  ui.onSheet = [this] { view->shown = false; };
  start(testing::networkServer());
  EXPECT_EQ(host.count("helper.install"), 0);
  EXPECT_EQ(host.count("connect"), 0);
  EXPECT_TRUE(linkRequests.empty());
}

TEST(HumanizeError, PicksTheFirstMatchingRow) {
  L::init(QStringLiteral("en"));
  const QString longText(150, QLatin1Char('x'));
  const QString shortText(100, QLatin1Char('y'));
  const QString noConnection = "No connection to the Zanvi VPN server. Check your internet.";
  const auto transport = [](NetworkFailureKind kind, const char* message) {
    return std::make_exception_ptr(NetworkFailure(kind, message, "api.test"));
  };
  struct Row {
    const char* name;
    std::exception_ptr failure;
    QString expected;
  };
  const std::vector<Row> rows = {
      {"paidPlan", std::make_exception_ptr(PaidPlanRequiredException()),
       "This server is available on Plus and Premium plans."},
      {"paidPlanCode", std::make_exception_ptr(BackendFailure("paid_plan_required")),
       "This server is available on Plus and Premium plans."},
      {"serverNotFound", std::make_exception_ptr(BackendFailure("server_not_found")),
       "This server is unavailable right now. Try another one."},
      {"userBlocked", std::make_exception_ptr(std::runtime_error("user_blocked")),
       "Account is blocked. Contact support."},
      {"hostLookup", transport(NetworkFailureKind::hostLookup, "Host api.test not found"),
       kNoInternet},
      {"unreachable", transport(NetworkFailureKind::unreachable, "Network unreachable"),
       kNoInternet},
      {"timedOut",
       std::make_exception_ptr(NetworkFailure::timedOut(std::chrono::seconds(8), "api.test")),
       noConnection},
      {"refused", transport(NetworkFailureKind::refused, "Connection refused"), noConnection},
      {"closedEarly", transport(NetworkFailureKind::closedEarly, "Connection closed"),
       noConnection},
      {"tls", transport(NetworkFailureKind::tls, "SSL handshake failed"), noConnection},
      {"other", transport(NetworkFailureKind::other, ""), noConnection},
      // A server's text that merely reads like a transport failure is a server's text.
      {"serverTextAboutLookup", std::make_exception_ptr(BackendFailure("Failed host lookup: 'x'")),
       "Failed host lookup: 'x'"},
      {"shortServerText", std::make_exception_ptr(BackendFailure(shortText)), shortText},
      {"longText", std::make_exception_ptr(std::runtime_error(longText.toStdString())),
       "Could not get a key, try again."},
  };
  for (const Row& row : rows) {
    try {
      std::rethrow_exception(row.failure);
    } catch (const std::exception& e) {
      EXPECT_EQ(humanizeError(e), row.expected) << row.name;
    }
  }
  L::init(QStringLiteral("ru"));
  EXPECT_EQ(humanizeError(NetworkFailure(NetworkFailureKind::hostLookup, "x", "api.test")),
            "Нет интернета на этом компьютере. Проверьте сетевой кабель или Wi\u2011Fi.");
  L::init(QStringLiteral("en"));
}

}  // namespace
}  // namespace zanvi
