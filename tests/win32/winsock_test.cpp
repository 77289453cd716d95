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
#include "win32/scripted_server.h"

namespace zanvi::host {
namespace {

using namespace std::chrono_literals;
using test::ScriptedServer;

// A port nobody listens on right now.
int closedPort() {
  // The local server is gone once the function returns, so the number stays unused only until
  // something else binds it.
  ScriptedServer server;
  return server.port();
}

TEST(TrafficStatsOverWinsock, ReadsBothTotalsFromTheControlApi) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
  // The reply is cut between the "downloadTotal" key and its colon, and only the first key has a
  // space before its number, so the reader must join the pieces and allow both spellings.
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
  // One total alone must not yield a half-filled result.
  ScriptedServer server({R"({"uploadTotal":1})"});
  EXPECT_FALSE(ReadTrafficTotals(server.port()).has_value());
}

TEST(ProbeTcpOverWinsock, ListeningPortAnswersAtLeastOneMillisecond) {
  ScriptedServer server;
  const auto took = ProbeTcp("127.0.0.1", server.port(), 2000);
  ASSERT_TRUE(took.has_value());
  // A loopback connection can take less than a millisecond, yet the result must not be 0.
  EXPECT_GE(*took, 1);
  EXPECT_TRUE(ProbeTcp("localhost", server.port(), 2000).has_value());
}

TEST(ProbeTcpOverWinsock, RefusedBadAndUnresolvableGiveNothing) {
  EXPECT_FALSE(ProbeTcp("127.0.0.1", closedPort(), 2000).has_value());
  // Cut to 16 bits, 65536 would become 0 and -1 would become 65535, so the range has to be checked
  // on the int.
  for (const int port : {0, 65536, -1}) {
    EXPECT_FALSE(ProbeTcp("127.0.0.1", port, 2000).has_value()) << port;
  }
  EXPECT_FALSE(ProbeTcp("", 443, 2000).has_value());
  // The "invalid" top-level domain is reserved and never resolves.
  EXPECT_FALSE(ProbeTcp("no-such-host.invalid", 443, 2000).has_value());
}

TEST(ProbeTcpOverWinsock, ARefusingFirstAddressFallsThroughToTheNext) {
  ScriptedServer server;
  auto addresses = os::resolveTcp("127.0.0.1", closedPort());
  const auto open = os::resolveTcp("127.0.0.1", server.port());
  // Exactly one address each makes the refusing one first and the listening one second, so success
  // can only come from moving on.
  ASSERT_EQ(addresses.size(), 1u);
  ASSERT_EQ(open.size(), 1u);
  addresses.push_back(open.front());
  EXPECT_TRUE(ProbeAddresses(addresses, 2000ms).has_value());
}

}  // namespace
}  // namespace zanvi::host
