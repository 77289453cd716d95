/*
 * Checks that uri::parse splits a link without decoding it, and that isIpLiteral accepts bare
 * addresses but nothing with a port, user or path.
 */
#include "engine/uri.h"

#include <gtest/gtest.h>

namespace zanvi {
namespace {

TEST(Uri, GivesRawPartsAndTheIpv6HostWithoutBrackets) {
  // Escapes stay raw for the caller to decode, and 65535 is the highest valid port.
  const uri::Parts parts = uri::parse("vless://u%40x:y@[2001:db8::1]:65535/p?a=%20b&c#f");
  EXPECT_EQ(parts.scheme, "vless");
  EXPECT_EQ(parts.userInfo, "u%40x:y");
  EXPECT_EQ(parts.host, "2001:db8::1");
  EXPECT_EQ(parts.port, 65535);
  EXPECT_EQ(parts.query, "a=%20b&c");
  EXPECT_EQ(parts.fragment, "f");
  // Zero means that the link names no port.
  EXPECT_EQ(uri::parse("trojan://p@h.example").port, 0);
  EXPECT_THROW(uri::parse("vless://u@h.example:1%"), uri::SyntaxError);
}

TEST(Uri, RecognisesIpLiterals) {
  for (const char* ip : {"192.0.2.1", "2001:db8::1", "[2001:db8::1]", "::ffff:192.0.2.1"}) {
    EXPECT_TRUE(uri::isIpLiteral(ip)) << ip;
  }
  for (const char* notIp : {"", "host.example", "192.0.2", "192.0.2.1:80", "[::1]:80", "u@1.2.3.4",
                            "1.2.3.4/x", "::g", "256.1.1.1"}) {
    EXPECT_FALSE(uri::isIpLiteral(notIp)) << notIp;
  }
}

}  // namespace
}  // namespace zanvi
