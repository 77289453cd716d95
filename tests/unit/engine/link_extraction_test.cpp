/*
 * Checks how KeyParser recognises share links and gathers them from pasted text. extractLinks
 * splits its input on whitespace, takes tokens that are links themselves and treats other tokens
 * as possible base64 bodies. Links from both sources share one first-seen order and one duplicate
 * check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base64.h"
#include "engine/key_parser.h"

namespace zanvi {
namespace {

using Links = std::vector<std::string>;

using base64::encode;

TEST(LooksLikeKey, KnowsTheFourSchemesInAnyCase) {
  for (const char* text : {"vless://x", "  VMESS://x", "Trojan://x\n", "ss://"}) {
    EXPECT_TRUE(KeyParser::looksLikeKey(text)) << text;
  }
  for (const char* text : {"", "ss:/x", "http://x", "xvless://x", "ssr://x", "vless:"}) {
    EXPECT_FALSE(KeyParser::looksLikeKey(text)) << text;
  }
}

TEST(ExtractLinks, KeepsFirstSeenOrderWithoutDuplicates) {
  EXPECT_EQ(KeyParser::extractLinks("vless://a@h:1\n\nvless://a@h:1"), Links{"vless://a@h:1"});
  EXPECT_EQ(KeyParser::extractLinks("see ss://m:p@h:1\tand\r\nTROJAN://p@h:2 ss://m:p@h:1 end"),
            (Links{"ss://m:p@h:1", "TROJAN://p@h:2"}));
  EXPECT_TRUE(KeyParser::extractLinks(" \r\n\t ").empty());
}

TEST(ExtractLinks, ReadsBase64SubscriptionBodiesTokenByToken) {
  const std::string body =
      encode("vless://a@h:1#one\r\n  trojan://p@h:2 \n\nnot a link\nss://m:p@h:3\n");
  EXPECT_EQ(KeyParser::extractLinks(body),
            (Links{"vless://a@h:1#one", "trojan://p@h:2", "ss://m:p@h:3"}));

  // Two bodies, URL-safe alphabet without padding; links seen earlier are not repeated.
  std::string urlSafe = encode("vmess://" + std::string(60, '~') + "\nvless://a@h:1#one");
  for (char& c : urlSafe) {
    c = c == '+' ? '-' : c == '/' ? '_' : c;
  }
  // The text is 86 bytes, two more than a multiple of three, so one '=' comes off.
  while (urlSafe.back() == '=') {
    urlSafe.pop_back();
  }
  ASSERT_NE(urlSafe.find_first_of("-_"), std::string::npos);
  EXPECT_EQ(KeyParser::extractLinks("vless://a@h:1#one " + urlSafe + " " + body),
            (Links{"vless://a@h:1#one", "vmess://" + std::string(60, '~'), "trojan://p@h:2",
                   "ss://m:p@h:3"}));

  // Base64 that decodes to text without "://", or to bytes that are not UTF-8, adds nothing.
  EXPECT_TRUE(KeyParser::extractLinks(encode("plain words") + " " + encode("\xff\xfe://")).empty());
}

TEST(ExtractLinks, DeduplicatesManyLinksInOnePass) {
  std::string text;
  Links expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string link = "ss://m:p@h" + std::to_string(i % 5000) + ".example:1";
    text += link + "\n";
    // Each link occurs four times, 5000 lines apart; only the first round is expected.
    if (i < 5000) {
      expected.push_back(link);
    }
  }
  EXPECT_EQ(KeyParser::extractLinks(text), expected);
}

}  // namespace
}  // namespace zanvi
