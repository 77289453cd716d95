#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "engine/host_port.h"
#include "engine/key_parser.h"

namespace zanvi {
namespace {

// Every host a share link can name, shown with its port and read back.
TEST(HostPort, BracketsIpv6AndReadsItsOwnTextBack) {
  struct Case {
    std::string host;
    int port;
    std::string shown;
  };
  const Case cases[] = {
      {"a.example.com", 443, "a.example.com:443"},     {"203.0.113.7", 8443, "203.0.113.7:8443"},
      {"2001:db8::1", 10443, "[2001:db8::1]:10443"},   {"::1", 1, "[::1]:1"},
      {"fe80::1%eth0", 65535, "[fe80::1%eth0]:65535"}, {"сервер.рф", 80, "сервер.рф:80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_port::join(c.host, c.port), c.shown);
    EXPECT_EQ(host_port::split(c.shown), std::pair(c.host, c.port)) << c.shown;
  }
  // A link's IPv6 server reads in brackets, whatever the link wrote.
  const ParsedKey key =
      KeyParser::parse("trojan://secret@[2001:db8::1]:10443?security=tls&sni=a.example.com#x");
  EXPECT_EQ(host_port::join(key.host, key.port), "[2001:db8::1]:10443");
  EXPECT_EQ(host_port::join("[2001:db8::1]", 10443), "[2001:db8::1]:10443");
}

TEST(HostPort, RefusesTextWithoutAUsablePort) {
  for (const char* text : {"", "a.example.com", "a.example.com:", ":443", "a.example.com:0",
                           "a.example.com:65536", "a.example.com:44x", "2001:db8::1"}) {
    EXPECT_EQ(host_port::split(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zanvi
