// What the proxy core opens on the machine's loopback, with the real core: its control API
// answers only the configuration's secret and no web page's origin, and the full-tunnel hop
// serves only the TUN core's key. Each test runs in a network namespace of its own (needs
// root), so the fixed ports are its own and nothing leaves it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core_launch/core_program.h"
#include "core_launch/core_secrets.h"
#include "core_launch/tun_config.h"
#include "engine/singbox_config_builder.h"
#include "host/desktop_vless/traffic_stats.h"
#include "processes.h"
#include "real_core.h"

namespace zanvi::realcore {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The key server is never dialled: every request below goes to loopback, which the engine's
// rules send direct.
constexpr std::string_view kLink =
    "vless://3b1a4f52-6c8e-4d2a-9f0b-1c2d3e4f5a6b@192.0.2.2:443?type=tcp&security=none#k";

// A TCP exchange on 127.0.0.1:`port`: sends `request`, returns all that comes back before the
// peer closes or 3 s of silence; nullopt when nothing listens.
std::optional<std::string> talk(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  timeval limit{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

bool listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool waitListening(int port) {
  for (int i = 0; i < 100; ++i) {
    if (listening(port)) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string statusLine(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

bool hasHeader(const std::string& answer, const std::string& name) {
  const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
  std::string lower;
  for (char c : head) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower.find("\r\n" + name + ":") != std::string::npos;
}

class LocalAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_REAL_CORE();
    ASSERT_EQ(::geteuid(), 0u) << "the test makes a network namespace of its own";
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0);
    ASSERT_EQ(run({"ip", "link", "set", "lo", "up"}).exitCode, 0);
    char pattern[] = "/tmp/zanvi-local-access-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    cores_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Starts the real core with `config`; false when it does not come up on `port`.
  bool startCore(const std::string& name, const std::string& config, int port) {
    const std::string file = folder_ + "/" + name + ".json";
    std::ofstream(file) << config;
    cores_.emplace_back(std::make_unique<Child>(
        std::vector<std::string>{corePath(), "run", "-c", file, "-D", folder_},
        folder_ + "/" + name + ".log"));
    return waitListening(port);
  }

  std::string coreLog(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name + ".log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string folder_;
  std::vector<std::unique_ptr<Child>> cores_;
};

std::string get(const std::string& path, const std::string& headers) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:20806\r\n" + headers +
         "Connection: close\r\n\r\n";
}

TEST_F(LocalAccess, TheControlApiAnswersOnlyItsSecretAndNoWebPage) {
  const std::string config = SingBoxConfigBuilder::build({}, "192.0.2.2", kLink, "https://r.test");
  const std::string secret = core::ReadCoreSecrets(config).controlSecret;
  ASSERT_FALSE(secret.empty());
  ASSERT_TRUE(startCore("proxy", config, core::kControlPort)) << coreLog("proxy");
  const std::string bearer = "Authorization: Bearer " + secret + "\r\n";

  struct Case {
    const char* name;
    std::string request;
    std::string status;
  };
  const Case refused[] = {
      {"no secret", get("/connections", ""), "HTTP/1.1 401 Unauthorized"},
      {"a wrong secret", get("/connections", "Authorization: Bearer " + secret + "0\r\n"),
       "HTTP/1.1 401 Unauthorized"},
      {"the secret without the bearer word",
       get("/connections", "Authorization: " + secret + "\r\n"), "HTTP/1.1 401 Unauthorized"},
      {"a foreign page's request", get("/connections", "Origin: http://evil.example\r\n"),
       "HTTP/1.1 401 Unauthorized"},
      {"cutting the connections",
       "DELETE /connections HTTP/1.1\r\nHost: 127.0.0.1\r\n"
       "Connection: close\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"a web socket without the token",
       get("/traffic",
           "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://evil.example\r\n"),
       "HTTP/1.1 401 Unauthorized"},
      {"a web socket with a wrong token",
       get("/traffic?token=" + secret.substr(1),
           "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"),
       "HTTP/1.1 401 Unauthorized"},
  };
  for (const auto& c : refused) {
    const auto answer = talk(core::kControlPort, c.request);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(statusLine(*answer), c.status) << c.name << "\n" << *answer;
    EXPECT_EQ(answer->find("uploadTotal"), std::string::npos) << c.name;
  }

  // A page's preflight for the secret's header is not granted, from any origin; nor is an
  // answer to a page even with the secret (which a page could not know).
  for (const std::string origin :
       {"http://evil.example", "null", "http://127.0.0.1", "http://localhost:20806"}) {
    const auto preflight =
        talk(core::kControlPort,
             "OPTIONS /connections HTTP/1.1\r\nHost: 127.0.0.1:20806\r\nOrigin: " + origin +
                 "\r\nAccess-Control-Request-Method: GET\r\n"
                 "Access-Control-Request-Headers: authorization\r\n"
                 "Access-Control-Request-Private-Network: true\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(preflight.has_value()) << origin;
    EXPECT_FALSE(hasHeader(*preflight, "access-control-allow-origin")) << origin << *preflight;
    EXPECT_FALSE(hasHeader(*preflight, "access-control-allow-private-network")) << *preflight;
    const auto read =
        talk(core::kControlPort, get("/connections", bearer + "Origin: " + origin + "\r\n"));
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(hasHeader(*read, "access-control-allow-origin")) << origin << *read;
  }

  // The host's own reader, with the secret, reads the totals.
  const auto ours = talk(core::kControlPort, get("/connections", bearer));
  ASSERT_TRUE(ours.has_value());
  EXPECT_EQ(statusLine(*ours), "HTTP/1.1 200 OK") << *ours;
  const auto totals = host::ReadTrafficTotals(core::kControlPort, secret);
  ASSERT_TRUE(totals.has_value());
  EXPECT_GE(totals->upload, 0);
  EXPECT_FALSE(host::ReadTrafficTotals(core::kControlPort).has_value()) << "without the secret";
}

// A target on loopback that answers one line to whoever reaches it.
class LineTarget {
 public:
  LineTarget() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] {
      for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0;) {
        const std::string line = "target reached\n";
        ::send(client, line.data(), line.size(), MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  ~LineTarget() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A client core like the TUN core's side of the hop, with a plain inbound on `port` to drive it.
std::string hopClient(const std::string& key, int port) {
  const auto tun = core_launch::TunnelConfigFor(
      [] {
        std::ifstream in(SHIPPED_TUN_CONFIG);
        return std::string{std::istreambuf_iterator<char>(in), {}};
      }(),
      {key, "/opt/zanvivpn/zanvivpn-core", 0});
  const Json tunConfig = Json::parse(*tun);
  Json hop;
  for (const Json& outbound : tunConfig["outbounds"]) {
    if (outbound["tag"] == "proxy-core") {
      hop = outbound;
    }
  }
  Json config = Json::object();
  config["log"] = Json{{"level", "debug"}};
  config["inbounds"] = Json::array(
      {Json{{"type", "mixed"}, {"tag", "in"}, {"listen", "127.0.0.1"}, {"listen_port", port}}});
  config["outbounds"] = Json::array({hop});
  return config.dump();
}

TEST_F(LocalAccess, TheTunnelHopServesOnlyTheTunCoresKey) {
  LineTarget target;
  const std::string config = SingBoxConfigBuilder::build({}, "192.0.2.2", kLink, "https://r.test");
  const std::string key = core::ReadCoreSecrets(config).tunnelKey;
  ASSERT_TRUE(core::IsTunnelKey(key)) << key;
  ASSERT_TRUE(startCore("proxy", config, core::kTunnelHopPort)) << coreLog("proxy");

  const std::string connect =
      "CONNECT 127.0.0.1:" + std::to_string(target.port()) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // The same key: through the hop to the target.
  ASSERT_TRUE(startCore("right", hopClient(key, 21001), 21001)) << coreLog("right");
  const auto through = talk(21001, connect);
  ASSERT_TRUE(through.has_value());
  EXPECT_NE(through->find("target reached"), std::string::npos) << *through;

  // Another key, or none of the protocol at all (a socks or HTTP client): nothing gets through.
  const std::string otherKey =
      core::ReadCoreSecrets(SingBoxConfigBuilder::build({}, "192.0.2.2", kLink, "https://r.test"))
          .tunnelKey;
  ASSERT_NE(otherKey, key);
  ASSERT_TRUE(startCore("wrong", hopClient(otherKey, 21002), 21002)) << coreLog("wrong");
  const auto wrong = talk(21002, connect);
  EXPECT_EQ(wrong.value_or("").find("target reached"), std::string::npos) << *wrong;
  const std::string socks{"\x05\x01\x00", 3};
  const std::string plainRequests[] = {connect, socks,
                                       "GET http://127.0.0.1:" + std::to_string(target.port()) +
                                           "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"};
  for (const std::string& request : plainRequests) {
    const auto answer = talk(core::kTunnelHopPort, request);
    EXPECT_EQ(answer.value_or(""), "") << "the hop answered a client without its key";
  }
  EXPECT_NE(coreLog("proxy").find("tunnel-in"), std::string::npos) << coreLog("proxy");
}

}  // namespace
}  // namespace zanvi::realcore
