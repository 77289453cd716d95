// "stats" and "probe.tcp" over Winsock, against listeners on loopback.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/desktop_vless/probes.h"
#include "host/desktop_vless/traffic_stats.h"
#include "os/tcp.h"

namespace zanvi::host {
namespace {

using namespace std::chrono_literals;

// A loopback listener on a port the system picks; it answers one client with
// `chunks` (sent separately) and keeps the request it read.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> chunks = {}) {
    os::ensureSockets();
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ::ntohs(address.sin_port);
    ::listen(listener_, 4);
    if (!chunks.empty()) {
      thread_ = std::thread([this, chunks = std::move(chunks)] { serve(chunks); });
    }
  }
  ~ScriptedServer() {
    ::closesocket(listener_);
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }

 private:
  void serve(const std::vector<std::string>& chunks) {
    const SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      return;
    }
    char buffer[1024];
    const int got = ::recv(client, buffer, sizeof buffer, 0);
    request_.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    for (const auto& chunk : chunks) {
      ::send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
      ::Sleep(20);
    }
    ::closesocket(client);
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// A port nobody listens on right now.
int closedPort() {
  ScriptedServer server;
  return server.port();
}

TEST(TrafficStatsOverWinsock, ReadsBothTotalsFromTheControlApi) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
  ScriptedServer server(
      {head + R"({"uploadTotal": 512,"downloadTotal")", ":2048,\"connections\":[]}"});
  const auto totals = ReadTrafficTotals(server.port());
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(totals->upload, 512);
  EXPECT_EQ(totals->download, 2048);
  EXPECT_EQ(server.request(),
            "GET /connections HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST(TrafficStatsOverWinsock, NoCoreOrAMissingKeyGivesNothing) {
  EXPECT_FALSE(ReadTrafficTotals(closedPort()).has_value());
  ScriptedServer server({R"({"uploadTotal":1})"});
  EXPECT_FALSE(ReadTrafficTotals(server.port()).has_value());
}

TEST(ProbeTcpOverWinsock, ListeningPortAnswersAtLeastOneMillisecond) {
  ScriptedServer server;
  const auto took = ProbeTcp("127.0.0.1", server.port(), 2000);
  ASSERT_TRUE(took.has_value());
  EXPECT_GE(*took, 1);
  EXPECT_TRUE(ProbeTcp("localhost", server.port(), 2000).has_value());
}

TEST(ProbeTcpOverWinsock, RefusedBadAndUnresolvableGiveNothing) {
  EXPECT_FALSE(ProbeTcp("127.0.0.1", closedPort(), 2000).has_value());
  for (const int port : {0, 65536, -1}) {
    EXPECT_FALSE(ProbeTcp("127.0.0.1", port, 2000).has_value()) << port;
  }
  EXPECT_FALSE(ProbeTcp("", 443, 2000).has_value());
  EXPECT_FALSE(ProbeTcp("no-such-host.invalid", 443, 2000).has_value());
}

TEST(ProbeTcpOverWinsock, ARefusingFirstAddressFallsThroughToTheNext) {
  ScriptedServer server;
  auto addresses = os::resolveTcp("127.0.0.1", closedPort());
  const auto open = os::resolveTcp("127.0.0.1", server.port());
  ASSERT_EQ(addresses.size(), 1u);
  ASSERT_EQ(open.size(), 1u);
  addresses.push_back(open.front());
  EXPECT_TRUE(ProbeAddresses(addresses, 2000ms).has_value());
}

}  // namespace
}  // namespace zanvi::host
