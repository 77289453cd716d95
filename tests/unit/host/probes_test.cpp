/*
 * Checks the TCP connect probe against loopback sockets: bad ports, an empty or unresolvable name
 * and a refused connection give no value, a listener gives at least 1 ms, and a list of addresses
 * is tried past one that refuses.
 */
#include "host/desktop_vless/probes.h"

#include <gtest/gtest.h>

#include "unit/host/loopback.h"

namespace zanvi::host {
namespace {

// A listening loopback port, and one that refuses.
struct Ports {
  // Members are initialised in this order and bindLoopback needs the open socket, so fd has to
  // stay first.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int listening = zanvi::testing::bindLoopback(fd);
  int refused = zanvi::testing::freePort();
  Ports() { listen(fd, 4); }
  ~Ports() { close(fd); }
};

TEST(ProbeTcp, RejectsBadInputWithoutTouchingTheNetwork) {
  for (int port : {0, -1, 65536}) {
    EXPECT_FALSE(ProbeTcp("127.0.0.1", port, 5000).has_value()) << port;
  }
  EXPECT_FALSE(ProbeTcp("", 443, 5000).has_value());
  EXPECT_FALSE(ProbeTcp("name.invalid", 443, 1000).has_value());
}

TEST(ProbeTcp, MeasuresAtLeastOneMillisecond) {
  Ports ports;
  auto ms = ProbeTcp("127.0.0.1", ports.listening, 1000);
  ASSERT_TRUE(ms.has_value());
  EXPECT_GE(*ms, 1);
  EXPECT_FALSE(ProbeTcp("127.0.0.1", ports.refused, 1000).has_value());
}

TEST(ProbeTcp, ARefusingFirstAddressFallsThroughToTheNext) {
  Ports ports;
  auto addresses = os::resolveTcp("127.0.0.1", ports.refused);
  auto good = os::resolveTcp("127.0.0.1", ports.listening);
  // With exactly one address here, the refusing one is first and the listener second.
  ASSERT_EQ(addresses.size(), 1u);
  addresses.insert(addresses.end(), good.begin(), good.end());
  auto ms = ProbeAddresses(addresses, std::chrono::milliseconds{1000});
  ASSERT_TRUE(ms.has_value());
  EXPECT_GE(*ms, 1);
}

}  // namespace
}  // namespace zanvi::host
