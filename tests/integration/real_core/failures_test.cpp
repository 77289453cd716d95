// Failures as the real core shows them: a key whose server does not answer, a configuration
// the core refuses at start, the core killed or crashing while connected, and each way a key's
// server can turn a key away (a wrong secret, a reset, a close, silence, a TLS or REALITY
// failure), each with its own text.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base64.h"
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
const QString kDropped = QStringLiteral(" The connection was dropped, internet is back.");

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

// Whether the console has a line with `part` in that tone.
bool loggedAs(testing::AppHostRig& app, const QString& part, ConsoleTone tone) {
  for (const auto& [text, lineTone] : app.lines) {
    if (text.contains(part) && lineTone == tone) {
      return true;
    }
  }
  return false;
}

// A key's "server" on the client's own address that turns every connection away one way.
class OddServer {
 public:
  enum class Way {
    reset,   // resets each connection as soon as it is taken
    closed,  // reads what the client sends first, then closes in order
    silent,  // takes each connection and never says a word
  };

  OddServer(Way way, int port) : way_(way) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, kClientAddress, &sa.sin_addr);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd_, 16) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~OddServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (const int c : held_) {
      close(c);
    }
  }
  bool bound() const { return bound_; }

 private:
  void serve() {
    while (!stop_) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) {
        return;
      }
      switch (way_) {
        case Way::reset: {
          const linger abort{1, 0};
          setsockopt(c, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
          close(c);
          break;
        }
        case Way::closed: {
          char first[4096];
          [[maybe_unused]] const ssize_t got = read(c, first, sizeof first);
          shutdown(c, SHUT_WR);
          // Whatever else comes is read, so the close is a clean one and never a reset.
          while (read(c, first, sizeof first) > 0) {
          }
          close(c);
          break;
        }
        case Way::silent:
          held_.push_back(c);
          break;
      }
    }
  }

  Way way_;
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// Each way a key's server turns the key away, with the text the user reads and the cause's line
// in the console.
struct KeyFaultCase {
  const char* name;
  std::string link;
  const char* text;                     // the failure text, before kDropped
  const char* line;                     // the start of the cause's console line
  std::optional<OddServer::Way> odd{};  // the client-side server the link points to
};

void PrintTo(const KeyFaultCase& c, std::ostream* out) {
  *out << c.name << " " << c.link;
}

constexpr int kOddPort = 10990;
const char* const kRefused =
    "The server refused this key — it may be wrong or expired. Import the current link.";

// The rows as the rig will have them: the cases are made before the rig is.
const ProtocolCase& row(const std::string& name) {
  static const std::vector<ProtocolCase> rows = protocolCases(RigServer{});
  for (const ProtocolCase& c : rows) {
    if (c.name == name) {
      return c;
    }
  }
  throw std::logic_error("no protocol row " + name);
}

std::vector<KeyFaultCase> keyFaultCases() {
  const std::string wrongUuid = "0b1c2d3e-4f50-4172-8394-a5b6c7d8e9f0";
  const std::string at = "@vpn.rig.test:";
  const auto port = [](const char* name) { return std::to_string(row(name).port); };
  const std::string odd = std::string("vless://") + kRigUuid + "@" + kClientAddress + ":" +
                          std::to_string(kOddPort) + "?type=tcp&security=tls&sni=vpn.rig.test#odd";
  std::string vmess = row("vmess_tcp").link;
  {
    // The same key with a user the server does not know.
    const std::string body = base64::decode(vmess.substr(8)).value_or("");
    std::string changed = body;
    changed.replace(changed.find(kRigUuid), std::string(kRigUuid).size(), wrongUuid);
    vmess = "vmess://" + base64::encode(changed);
  }
  std::string ss = row("ss_aes_128_gcm").link;
  ss = "ss://" + base64::encode("aes-128-gcm:not-the-password") + ss.substr(ss.find('@'));
  std::string ss2022 = row("ss_2022_blake3_aes_128_gcm").link;
  ss2022 = "ss://" + base64::encode("2022-blake3-aes-128-gcm:bm90LXRoZS1yaWdodGtleQ==") +
           ss2022.substr(ss2022.find('@'));
  std::string reality = row("vless_reality_vision").link;
  const std::string pbk = "pbk=";
  const auto keyAt = reality.find(pbk) + pbk.size();
  // Another X25519 public key than the server's.
  reality.replace(keyAt, reality.find('&', keyAt) - keyAt,
                  "H6VpbueWtL1TPKP9e7Rbf0KZwUH08SRswbat95OyEkM");
  return {
      {"vless_wrong_uuid",
       "vless://" + wrongUuid + at + port("vless_tcp_tls") +
           "?type=tcp&security=tls&sni=vpn.rig.test#wrong",
       kRefused, "key refused: "},
      {"vmess_wrong_uuid", vmess, kRefused, "key refused: "},
      {"trojan_wrong_password",
       "trojan://not-the-password" + at + port("trojan_tls") + "?sni=vpn.rig.test#wrong", kRefused,
       "key refused: "},
      {"ss_wrong_password", ss, kRefused, "key refused: "},
      {"ss2022_wrong_key", ss2022, kRefused, "key refused: "},
      {"reality_wrong_public_key", reality,
       "The server did not prove this key's REALITY keys — the link's public key or short id is "
       "outdated. Import the current link.",
       "reality: the server did not prove the key"},
      {"tls_wrong_name",
       std::string("vless://") + kRigUuid + at + port("vless_tcp_tls") +
           "?type=tcp&security=tls&sni=wrong.rig.test#wrong-name",
       "The server's certificate is for vpn.rig.test, not wrong.rig.test: the key names the "
       "wrong server, or someone stands in between.",
       "tls: the server's certificate is for vpn.rig.test, not wrong.rig.test"},
      // TLS to a port that answers plain HTTP: the trace host's.
      {"tls_not_tls",
       std::string("vless://") + kRigUuid + at + std::to_string(kTracePort) +
           "?type=tcp&security=tls&sni=vpn.rig.test#not-tls",
       "The secure connection to the key's server failed (tls: first record does not look like "
       "a TLS handshake).",
       "tls: the handshake with the key server failed · tls: first record"},
      {"server_resets", odd,
       "The key's server reset the connection at once — it is not set up for this key, or the "
       "network blocks it.",
       "key server reset the connection: ", OddServer::Way::reset},
      {"server_closes", odd,
       "The key's server closed the connection during the handshake — it does not speak the "
       "key's protocol on this port, or the network blocks it.",
       "key server closed the connection during the handshake", OddServer::Way::closed},
      {"server_silent", odd,
       "The key's server takes the connection but never answers — it is overloaded, or the "
       "network holds the traffic back.",
       "key server silent: ", OddServer::Way::silent},
  };
}

class KeyFault : public RigTest, public ::testing::WithParamInterface<KeyFaultCase> {};

TEST_P(KeyFault, GivesItsOwnTextAndConsoleLine) {
  std::unique_ptr<OddServer> odd;
  if (GetParam().odd) {
    odd = std::make_unique<OddServer>(*GetParam().odd, kOddPort);
    ASSERT_TRUE(odd->bound());
  }
  connect(importPasted(GetParam().link));
  ASSERT_TRUE(reach(VpnConnectionState::connected, 15s));
  ASSERT_TRUE(reach(VpnConnectionState::error, 60s)) << consoleText();
  EXPECT_EQ(service().errorMessageText(), QString::fromUtf8(GetParam().text) + kDropped)
      << consoleText();
  EXPECT_TRUE(loggedAs(app(), QString::fromUtf8(GetParam().line), ConsoleTone::err))
      << consoleText();
  EXPECT_FALSE(systemProxyOn());
  EXPECT_TRUE(portFree(20808));
}

INSTANTIATE_TEST_SUITE_P(Ways, KeyFault, ::testing::ValuesIn(keyFaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The rig has no default route: the core says so as an error, yet it works, so the console
// tells what it means in an information line.
TEST_F(RigTest, NoDefaultRouteIsExplainedNotAnError) {
  connect(importPasted(caseNamed("vless_tcp").link));
  ASSERT_TRUE(reach(VpnConnectionState::connected, 15s));
  ASSERT_TRUE(spinUntil([&] { return service().exitText().has_value(); }, 15s)) << consoleText();
  // The host forwards the core's lines once a second after the connect.
  ASSERT_TRUE(spinUntil([&] { return logged(QStringLiteral("missing default interface")); }, 5s))
      << consoleText();
  EXPECT_TRUE(loggedAs(app(), QStringLiteral("core: ERROR network: missing default interface"),
                       ConsoleTone::info))
      << consoleText();
  EXPECT_TRUE(
      loggedAs(app(), QStringLiteral("this computer has no default route"), ConsoleTone::info))
      << consoleText();
  EXPECT_FALSE(loggedAs(app(), QStringLiteral("missing default interface"), ConsoleTone::err));
}

// A core that crashes while connected (Go's report on SIGQUIT, which a panic's resembles): the
// report's first line and first frame stay in the failure text, not only its end.
TEST_F(RigTest, CrashingCoreKeepsTheHeadOfItsReport) {
  connect(importPasted(caseNamed("vless_tcp").link));
  ASSERT_TRUE(reach(VpnConnectionState::connected, 15s));
  ASSERT_TRUE(spinUntil([&] { return service().exitText().has_value(); }, 15s));
  RunResult quit = run({"pkill", "-QUIT", "-f", app().config.appFolder + "/zanvivpn-core"});
  ASSERT_EQ(quit.exitCode, 0) << quit.output;
  ASSERT_TRUE(reach(VpnConnectionState::error, 10s));
  const QString text = service().errorMessageText();
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "The core exited (code 2). See the console on the home screen.\nSIGQUIT: quit · at ")))
      << text.toStdString();
  EXPECT_TRUE(loggedAs(app(), QStringLiteral("core: SIGQUIT: quit"), ConsoleTone::err))
      << consoleText();
  EXPECT_TRUE(loggedAs(app(), QStringLiteral("core: at "), ConsoleTone::err)) << consoleText();
  // The dump's hundreds of lines stay out of the console.
  EXPECT_FALSE(logged(QStringLiteral("goroutine "))) << consoleText();
  EXPECT_FALSE(systemProxyOn());
}

}  // namespace
}  // namespace zanvi::realcore
