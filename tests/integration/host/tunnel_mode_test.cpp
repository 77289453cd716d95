// Full-tunnel mode: through a scripted service socket, and the direct start
// of an elevated host without a service.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "module_fixture.h"
#include "scripted_service.h"

namespace zanvi::host::testing {
namespace {

using channel::MethodReply;
using channel::Value;

using TunnelMode = ModuleTest;

// The host hands the service the hop key of the configuration it was given.
const std::string kStartWithKey = "start\n" + kTunnelKey;
const std::string kNotAnswering =
    "Служба Zanvi VPN не отвечает. Перезагрузите компьютер или переустановите Zanvi VPN.";

TEST_F(TunnelMode, ServiceOutcomes) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    int pidOffset;  // the service's pid relative to the socket's real server
    bool running;
    MethodReply expected;
    std::vector<std::string> received;
  };
  const Case cases[] = {
      {"service refuses with a text",
       "error\nsing-box: boom",
       0,
       true,
       MethodReply::error("tun_start_failed",
                          "Не удалось включить режим «весь трафик»: sing-box: boom"),
       {kStartWithKey}},
      {"refusal without a text",
       "error",
       0,
       true,
       MethodReply::error("tun_start_failed", "Не удалось включить режим «весь трафик»: "),
       {kStartWithKey}},
      {"socket served by another process",
       "ok",
       1,
       true,
       MethodReply::error("service_unavailable", kNotAnswering),
       {}},
      {"no answer in time",
       std::nullopt,
       0,
       true,
       MethodReply::error("service_unavailable", kNotAnswering),
       {kStartWithKey}},
      {"service stopped",
       "ok",
       0,
       false,
       MethodReply::error("service_unavailable",
                          "Служба Zanvi VPN не запущена. Перезагрузите компьютер или "
                          "переустановите Zanvi VPN."),
       {}},
  };
  for (const auto& c : cases) {
    ScriptedService service(config_.pipeName, c.answer);
    ASSERT_TRUE(service.listening());
    serviceAt(config_.appFolder + "/zanvivpn-service",
              c.running ? static_cast<std::uint32_t>(getpid() + c.pidOffset) : 0);
    EXPECT_EQ(call("connect", connectArgs(true)), c.expected) << c.name;
    EXPECT_EQ(service.received(), c.received) << c.name;
    // An error always means nothing is left running.
    EXPECT_EQ(call("stats"), MethodReply::success(Value())) << c.name;
    EXPECT_FALSE(proxyOn()) << c.name;
  }
}

TEST_F(TunnelMode, NoSocketAtAllIsNotAnswering) {
  serviceAt(config_.appFolder + "/zanvivpn-service", static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(call("connect", connectArgs(true)),
            MethodReply::error("service_unavailable", kNotAnswering));
}

TEST_F(TunnelMode, ConnectKeepsTheServiceConnectionAndStopsItOnDisconnect) {
  ScriptedService service(config_.pipeName, "ok");
  serviceAt(config_.appFolder + "/zanvivpn-service", static_cast<std::uint32_t>(getpid()));
  ASSERT_EQ(call("connect", connectArgs(true)), MethodReply::success(Value(true)));
  EXPECT_FALSE(proxyOn());  // full tunnel leaves the system proxy alone
  EXPECT_EQ(call("stats").kind, MethodReply::Kind::success);
  ASSERT_EQ(call("disconnect"), MethodReply::success(Value(true)));
  EXPECT_EQ(service.received(), (std::vector<std::string>{kStartWithKey, "stop"}));
  EXPECT_EQ(call("stats"), MethodReply::success(Value()));
}

TEST_F(TunnelMode, ServiceFailuresReachTheApp) {
  struct Case {
    const char* name;
    std::string notice;  // empty: the service drops the connection
    std::string errorLine;
  };
  const Case cases[] = {
      {"exit notice", "exited\nsing-box неожиданно завершился (код 1).\nmore",
       "ERROR sing-box неожиданно завершился (код 1)."},
      {"connection lost", "",
       "ERROR Служба Zanvi VPN перестала отвечать — режим «весь трафик» отключён."},
  };
  for (const auto& c : cases) {
    events_.clear();
    ScriptedService service(config_.pipeName, "ok");
    serviceAt(config_.appFolder + "/zanvivpn-service", static_cast<std::uint32_t>(getpid()));
    ASSERT_EQ(call("connect", connectArgs(true)), MethodReply::success(Value(true))) << c.name;
    if (c.notice.empty()) {
      service.dropConnection();
    } else {
      service.sendNotice(c.notice);
    }
    ASSERT_TRUE(runUntil([&] { return !events_.empty() && events_.back().name == "exited"; },
                         std::chrono::milliseconds{4000}))
        << c.name;
    EXPECT_EQ(events_.back().argument, Value(std::int32_t{-1})) << c.name;
    EXPECT_EQ(events_[events_.size() - 2].argument, Value(c.errorLine)) << c.name;
    EXPECT_EQ(call("stats"), MethodReply::success(Value())) << c.name;  // the core is gone too
  }
}

TEST_F(TunnelMode, NeedsAdminWithoutServiceOrElevation) {
  serviceAt("/elsewhere/zanvivpn-service", 4242);
  EXPECT_EQ(
      call("connect", connectArgs(true)),
      MethodReply::error("needs_admin", "Для режима «весь трафик» нужны права администратора."));
  EXPECT_FALSE(std::filesystem::exists(config_.coreLogPath()));  // nothing was started
}

TEST_F(TunnelMode, ElevatedHostStartsTheTunnelCoreItself) {
  elevated_ = true;
  std::filesystem::create_symlink(FAKE_CORE_PATH, config_.appFolder + "/sing-box");
  // The configuration that ships with the programs.
  std::filesystem::copy_file(SHIPPED_TUN_CONFIG, config_.appFolder + "/sing-box-tun.json");
  ASSERT_EQ(call("connect", connectArgs(true)), MethodReply::success(Value(true)));
  EXPECT_FALSE(proxyOn());
  EXPECT_TRUE(std::filesystem::exists(config_.tunnelLogPath()));
  EXPECT_FALSE(std::filesystem::exists(config_.tunnelConfigPath()))
      << "the keyed TUN configuration stays after the core's start-up";

  // Without its configuration there is nothing to key: refused before any start.
  std::filesystem::remove(config_.appFolder + "/sing-box-tun.json");
  auto reply = call("connect", connectArgs(true));
  ASSERT_EQ(reply.kind, MethodReply::Kind::error);
  EXPECT_EQ(reply.code, "tun_start_failed");
  EXPECT_EQ(*reply.message, "Не удалось включить режим «весь трафик»: " + config_.appFolder +
                                "/sing-box-tun.json повреждён — переустановите Zanvi VPN.");
  EXPECT_EQ(call("stats"), MethodReply::success(Value()));
}

// The kill switch: the start names the server the configuration dials (a literal as given, a
// name as it resolves); the block's state and its lift are asked of the service in order with
// the connects, and a failure of the tunnel never lifts it.
TEST_F(TunnelMode, KillSwitchNamesTheServerAndOnlyALiftEndsTheBlock) {
  ScriptedService service(config_.pipeName, "ok");
  serviceAt(config_.appFolder + "/zanvivpn-service", static_cast<std::uint32_t>(getpid()));
  const auto withServer = [this](const std::string& server, bool lan) {
    std::string text = coreConfig();
    text.replace(text.find(R"("outbounds":[)"), 13,
                 R"("outbounds":[{"type":"vless","tag":"proxy","server":")" + server +
                     R"(","server_port":443},)");
    return Value(channel::ValueMap{{"config", Value(text)},
                                   {"tunnel", Value(true)},
                                   {"killSwitch", Value(true)},
                                   {"killSwitchLan", Value(lan)}});
  };
  ASSERT_EQ(call("connect", withServer("203.0.113.5", true)), MethodReply::success(Value(true)));
  ASSERT_EQ(call("connect", withServer("localhost", false)), MethodReply::success(Value(true)));
  service.setBlocked(true);
  EXPECT_EQ(call("killswitch.status"), MethodReply::success(Value(true)));
  // A failed tunnel stops everything but asks for no lift.
  service.sendNotice("exited\nsing-box неожиданно завершился (код 1).");
  ASSERT_TRUE(runUntil([&] { return !events_.empty() && events_.back().name == "exited"; },
                       std::chrono::milliseconds{4000}));
  ASSERT_EQ(call("disconnect"), MethodReply::success(Value(true)));
  EXPECT_EQ(call("killswitch.lift"), MethodReply::success(Value(true)));
  service.setBlocked(false);
  EXPECT_EQ(call("killswitch.status"), MethodReply::success(Value(false)));

  const auto received = service.received();
  ASSERT_EQ(received.size(), 6u);
  EXPECT_EQ(received[0], kStartWithKey + "\nblock lan 203.0.113.5");
  EXPECT_EQ(received[1], "stop") << "the first tunnel, replaced";
  // The name as it resolves here: its IPv4 address, and its IPv6 one where there is one.
  EXPECT_TRUE(received[2].starts_with(kStartWithKey + "\nblock no-lan 127.0.0.1") ||
              received[2].starts_with(kStartWithKey + "\nblock no-lan ::1"))
      << received[2];
  EXPECT_EQ(std::vector<std::string>(received.begin() + 3, received.end()),
            (std::vector<std::string>{"block-status", "unblock", "block-status"}))
      << "no stop after the failure, no unblock but the one asked for";

  // A server without an address cannot be let through: refused before the service is asked.
  const auto before = service.received().size();
  auto reply = call("connect", withServer("no-such-host.invalid", false));
  EXPECT_EQ(reply.code, "tun_start_failed");
  EXPECT_EQ(service.received().size(), before);
  EXPECT_EQ(call("stats"), MethodReply::success(Value()));
}

TEST_F(TunnelMode, WithoutAServiceThereIsNoBlockToAskAbout) {
  serviceAt("/elsewhere/zanvivpn-service", 0);
  EXPECT_EQ(call("killswitch.status"), MethodReply::success(Value()));
  EXPECT_EQ(call("killswitch.lift"), MethodReply::success(Value(true)));
  serviceAt(config_.appFolder + "/zanvivpn-service", 0);
  EXPECT_EQ(call("killswitch.lift"), MethodReply::success(Value(false)))
      << "installed but stopped: a block it left cannot be lifted now";
}

}  // namespace
}  // namespace zanvi::host::testing
