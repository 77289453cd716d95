#include "host/desktop_vless/probes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zanvi::host {
namespace {

// A listening loopback port; the refused one is a port that was just freed.
struct Ports {
  int listening = 0;
  int refused = 0;
  int fd = -1;
  Ports() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    listening = bindAny(fd);
    listen(fd, 4);
    int other = socket(AF_INET, SOCK_STREAM, 0);
    refused = bindAny(other);
    close(other);
  }
  ~Ports() { close(fd); }
  static int bindAny(int fd) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
  }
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
  ASSERT_EQ(addresses.size(), 1u);
  addresses.insert(addresses.end(), good.begin(), good.end());
  auto ms = probeAddresses(addresses, std::chrono::milliseconds{1000});
  ASSERT_TRUE(ms.has_value());
  EXPECT_GE(*ms, 1);
}

}  // namespace
}  // namespace zanvi::host
