// Failures as the real core shows them: a key whose server does not answer, a configuration
// the core refuses at start, the core killed while connected, and a key with a wrong secret.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "os/system_proxy.h"
#include "real_core.h"
#include "rig_test_support.h"

namespace zanvi::realcore {
namespace {

using namespace std::chrono_literals;
using testing::portFree;
using testing::spinUntil;

const QString kServerDown = QStringLiteral(
    "This key's server is not responding. The connection was dropped, internet is back.");
const QString kNoTraffic = QStringLiteral(
    "The tunnel came up but no traffic passes through it. The connection was dropped, internet "
    "is back.");

bool systemProxyOn() {
  os::SystemProxyState state;
  return os::readSystemProxy(state) == os::ProxyOutcome::ok && state.enabled;
}

// A key's server that does not answer, each the way a network can fail: the core's failed
// dials are counted from its own log lines, and the third gives the key-server outcome.
struct DeadServerCase {
  const char* name;
  const char* hostPort;
  const char* dialError;  // as the core logs it
};

void PrintTo(const DeadServerCase& c, std::ostream* out) {
  *out << c.name << " " << c.hostPort;
}

class DeadKeyServer : public RigTest, public ::testing::WithParamInterface<DeadServerCase> {};

TEST_P(DeadKeyServer, GivesTheKeyServerOutcomeFromTheCoresLog) {
  const std::string link = std::string("vless://") + kRigUuid + "@" + GetParam().hostPort +
                           "?type=tcp&security=none#dead";
  connect(importPasted(link));
  ASSERT_TRUE(reach(VpnConnectionState::connected, 15s));
  ASSERT_TRUE(reach(VpnConnectionState::error, 60s)) << consoleText();
  EXPECT_TRUE(logged(GetParam().dialError)) << consoleText();
  EXPECT_TRUE(logged(QStringLiteral("key server not responding: ") + GetParam().hostPort))
      << consoleText();
  EXPECT_EQ(service().errorMessageText(), kServerDown);
  EXPECT_FALSE(systemProxyOn());
  EXPECT_TRUE(portFree(20808));
}

INSTANTIATE_TEST_SUITE_P(Networks, DeadKeyServer,
                         ::testing::Values(
                             // Nothing listens on that port of the server side.
                             DeadServerCase{"refused", "192.0.2.2:10999", "connection refused"},
                             // No host has that address on the client's link.
                             DeadServerCase{"noRoute", "192.0.2.3:443", "no route to host"},
                             // Nothing answers at all.
                             DeadServerCase{"timeout", "192.0.2.9:443", "i/o timeout"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The core refuses to start: the failure carries its exit code and the cleaned tail of its log.
TEST_F(RigTest, PortTakenAtStartGivesTheCoresCodeAndLog) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(20808);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  connect(importPasted(caseNamed("vless_tcp").link));
  ASSERT_TRUE(reach(VpnConnectionState::error, 15s));
  close(fd);
  const QString text = service().errorMessageText();
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("The core did not start: zanvivpn-core завершился "
                                     "сразу после запуска (код 1).")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("address already in use"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Проверьте, что порт 20808 не занят.")));
  EXPECT_FALSE(systemProxyOn());
}

TEST_F(RigTest, BrokenFieldGivesTheCoresCodeAndLog) {
  connect(importPasted(std::string("vless://") + kRigUuid +
                       "@vpn.rig.test:" + std::to_string(caseNamed("vless_tcp").port) +
                       "?type=tcp&security=none&flow=xtls-rprx-bogus#broken"));
  ASSERT_TRUE(reach(VpnConnectionState::error, 15s));
  const QString text = service().errorMessageText();
  EXPECT_TRUE(text.contains(QStringLiteral("(код 1)"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("xtls-rprx-bogus"))) << text.toStdString();
  EXPECT_FALSE(systemProxyOn());
}

// Killed from outside while connected: the host notices on its next health poll, cleans up,
// and the app says the core exited.
TEST_F(RigTest, CoreKilledWhileConnectedIsNoticedAndCleanedUp) {
  connect(importPasted(caseNamed("vless_tcp").link));
  ASSERT_TRUE(reach(VpnConnectionState::connected, 15s));
  ASSERT_TRUE(spinUntil([&] { return service().exitText().has_value(); }, 15s));
  RunResult killed = run({"pkill", "-KILL", "-f", app().config.appFolder + "/zanvivpn-core"});
  ASSERT_EQ(killed.exitCode, 0) << killed.output;
  ASSERT_TRUE(reach(VpnConnectionState::error, 10s));
  // The host reports a process ended by a signal as 128 + the signal's number, as a shell does.
  EXPECT_EQ(service().errorMessageText(),
            QStringLiteral("The core exited (code 137). See the console on the home screen."));
  EXPECT_FALSE(systemProxyOn());
  EXPECT_TRUE(portFree(20808));
}

// A key with a secret the server does not know: the server drops what it carries, so the check
// finds no traffic.
TEST_F(RigTest, WrongSecretEndsInNoTraffic) {
  for (const std::string& link :
       {"vless://0b1c2d3e-4f50-4172-8394-a5b6c7d8e9f0@vpn.rig.test:" +
            std::to_string(caseNamed("vless_tcp_tls").port) +
            "?type=tcp&security=tls&sni=vpn.rig.test#wrong-uuid",
        "trojan://not-the-password@vpn.rig.test:" + std::to_string(caseNamed("trojan_tls").port) +
            "?sni=vpn.rig.test#wrong"}) {
    SCOPED_TRACE(link);
    connect(importPasted(link));
    ASSERT_TRUE(reach(VpnConnectionState::connected, 15s));
    ASSERT_TRUE(reach(VpnConnectionState::error, 60s)) << consoleText();
    EXPECT_EQ(service().errorMessageText(), kNoTraffic) << consoleText();
    // The server drops the connection; the client core answers the check's request with 502.
    EXPECT_TRUE(logged(QStringLiteral("check: no traffic (HTTP 502)"))) << consoleText();
    EXPECT_FALSE(systemProxyOn());
  }
}

}  // namespace
}  // namespace zanvi::realcore
