/*
 * Checks the sing-box configuration built from a routing rule, an optional server address, a share
 * link and a rule set base URL. The link goes through KeyParser, whose outbound becomes the
 * "proxy" entry; the rule decides the route section, and a non-empty address adds a second
 * inbound. Most tests look at the JSON from buildMap, while build is used where the text itself
 * matters. Key order is part of what is checked, so the tests use ordered_json.
 */
#include "engine/singbox_config_builder.h"

#include <gtest/gtest.h>

#include "engine/base64.h"
#include "engine/key_parser.h"
#include "engine/rule_sets.h"

namespace zanvi {
namespace {

using Json = nlohmann::ordered_json;
using Mode = DomainRoutingMode;

constexpr std::string_view kBase = "https://rules.example/sing-box";
constexpr std::string_view kLink = "vless://u@srv.example:443?security=tls&type=ws#Имя";

// By default there is no server address and the link is TLS over WebSocket, so a test names just
// what it varies.
Json config(const DomainRoutingRule& rule, std::optional<std::string> address = std::nullopt,
            std::string_view link = kLink) {
  return SingBoxConfigBuilder::buildMap(rule, address, link, kBase);
}

// Ends without a comma, so text appended to it must bring its own.
const char* const kFixedRules = R"({"action":"sniff"},{"protocol":"dns","action":"hijack-dns"},)"
                                R"({"ip_is_private":true,"outbound":"direct"})";
// Has no leading comma, unlike kProxyDomains; the onlyBlocked cases add one.
const char* const kSetRules =
    R"({"rule_set":["geosite-ru-blocked"],"outbound":"proxy"},)"
    R"({"rule_set":["geoip-ru-blocked","geoip-ru-blocked-community"],"outbound":"proxy"})";

// One routing mode, with or without domains, and the route section it must give.
struct ModeCase {
  Mode mode;
  bool withDomains;
  std::string extraRules;  // after the three fixed rules
  std::string final;
};

class RoutesByMode : public testing::TestWithParam<ModeCase> {};

// Compares the rules as compact text, so the order of the rules and of the keys inside each rule
// counts. The fixed rules come first in every mode.
TEST_P(RoutesByMode, WritesRulesFinalAndRuleSets) {
  const ModeCase& c = GetParam();
  DomainRoutingRule rule{c.mode, {}};
  if (c.withDomains) {
    rule.domains = {"a.example", "пример.рф"};
  }
  const Json built = config(rule);
  const std::string rules = std::string(kFixedRules) + c.extraRules;
  EXPECT_EQ(built["route"]["rules"].dump(), "[" + rules + "]");
  EXPECT_EQ(built["route"]["final"], c.final);

  // Rule sets and the cache file belong together: both appear for onlyBlocked and both are absent
  // otherwise, even when domains are given.
  const bool blocked = c.mode == Mode::onlyBlocked;
  EXPECT_EQ(built["route"].contains("rule_set"), blocked);
  EXPECT_EQ(built["experimental"].contains("cache_file"), blocked);
  if (blocked) {
    EXPECT_EQ(built["route"]["rule_set"], RuleSets::singBox(kBase));
    EXPECT_EQ(built["experimental"]["cache_file"].dump(), R"({"enabled":true})");
  }
}

const std::string kProxyDomains =
    R"(,{"domain_suffix":["a.example","пример.рф"],"outbound":"proxy"})";

// Domains name the exceptions to "final": onlySelected sends them to the proxy and the rest
// direct, excludeSelected the reverse. An empty list writes no domain rule, because a rule without
// domains would be pointless. allTraffic ignores the list. onlyBlocked puts the user's domains
// ahead of the rule sets.
INSTANTIATE_TEST_SUITE_P(
    Modes, RoutesByMode,
    testing::Values(ModeCase{Mode::allTraffic, false, "", "proxy"},
                    ModeCase{Mode::allTraffic, true, "", "proxy"},
                    ModeCase{Mode::onlySelected, false, "", "direct"},
                    ModeCase{Mode::onlySelected, true, kProxyDomains, "direct"},
                    ModeCase{Mode::excludeSelected, false, "", "proxy"},
                    ModeCase{Mode::excludeSelected, true,
                             R"(,{"domain_suffix":["a.example","пример.рф"],"outbound":"direct"})",
                             "proxy"},
                    ModeCase{Mode::onlyBlocked, false, std::string(",") + kSetRules, "direct"},
                    ModeCase{Mode::onlyBlocked, true, kProxyDomains + "," + kSetRules, "direct"}));

// Passing the secrets in makes the output repeatable, so the whole text can be compared. The
// domain is absent from it because the mode is allTraffic, security=none leaves out "tls", and
// without a server address there is one inbound and the second secret does not appear.
TEST(SingBoxConfigBuilder, WritesTheWholeDocumentInOrder) {
  const std::string text = SingBoxConfigBuilder::build(
      {Mode::allTraffic, {"в.рф"}}, std::nullopt, "trojan://pw@t.example:8443?security=none", kBase,
      core::CoreSecrets{"c0ffee", "a2V5a2V5a2V5a2V5a2V5aw=="});
  EXPECT_EQ(text, R"({
  "log": {
    "level": "warn",
    "timestamp": true
  },
  "dns": {
    "servers": [
      {
        "type": "https",
        "tag": "remote",
        "server": "1.1.1.1",
        "detour": "proxy"
      },
      {
        "type": "local",
        "tag": "local"
      }
    ],
    "final": "remote",
    "strategy": "ipv4_only"
  },
  "inbounds": [
    {
      "type": "mixed",
      "tag": "mixed-in",
      "listen": "127.0.0.1",
      "listen_port": 20808
    }
  ],
  "outbounds": [
    {
      "type": "trojan",
      "tag": "proxy",
      "server": "t.example",
      "server_port": 8443,
      "password": "pw",
      "domain_resolver": "local"
    },
    {
      "type": "direct",
      "tag": "direct"
    }
  ],
  "route": {
    "auto_detect_interface": true,
    "default_domain_resolver": "local",
    "final": "proxy",
    "rules": [
      {
        "action": "sniff"
      },
      {
        "protocol": "dns",
        "action": "hijack-dns"
      },
      {
        "ip_is_private": true,
        "outbound": "direct"
      }
    ]
  },
  "experimental": {
    "clash_api": {
      "external_controller": "127.0.0.1:20806",
      "secret": "c0ffee",
      "access_control_allow_origin": [
        "http://127.0.0.1/no-web-origin"
      ],
      "access_control_allow_private_network": false
    }
  }
})");
}

TEST(SingBoxConfigBuilder, KeepsParserTlsAndTransportAfterTheTag) {
  // This is a copy, because the document it comes from is a temporary that ends with this
  // statement.
  const Json proxy = config({})["outbounds"][0];
  const Json key = KeyParser::parse(kLink).outbound;
  EXPECT_EQ(proxy["tls"], key["tls"]);
  EXPECT_EQ(proxy["transport"], key["transport"]);
  std::vector<std::string> order;
  for (const auto& [name, value] : proxy.items()) {
    order.push_back(name);
  }
  // The tag sits right after the type and domain_resolver comes last, with the parser's fields
  // between them in their own order.
  EXPECT_EQ(order,
            (std::vector<std::string>{"type", "tag", "server", "server_port", "uuid",
                                      "packet_encoding", "tls", "transport", "domain_resolver"}));
}

TEST(SingBoxConfigBuilder, ServerAddressReplacesTheHost) {
  // The link names no HTTP host, so the transport has to get it from the server name once the
  // address replaces it.
  const std::string h2 = "vless://u@srv.example:443?type=h2";
  // Absent, empty or equal to the host: nothing changes.
  for (const std::optional<std::string>& same :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("srv.example")}) {
    EXPECT_EQ(config({}, same, h2)["outbounds"], config({}, std::nullopt, h2)["outbounds"]);
  }
  const Json proxy = config({}, "192.0.2.7", h2)["outbounds"][0];
  EXPECT_EQ(proxy["server"], "192.0.2.7");
  EXPECT_EQ(proxy.begin().key(), "type");
  // Still third: the value is replaced in place, since an erased and re-added key would move to
  // the end of an ordered_json object.
  EXPECT_EQ(std::next(proxy.begin(), 2).key(), "server");
  // The original host name moves into the transport, otherwise requests would no longer carry it.
  EXPECT_EQ(proxy["transport"].dump(), R"({"type":"http","path":"/","host":["srv.example"]})");

  // An HTTP transport with its own host and a WebSocket transport stay as they were.
  const Json withHost =
      config({}, "192.0.2.7", "vless://u@srv.example:443?type=http&host=h.example")["outbounds"][0];
  EXPECT_EQ(withHost["transport"]["host"].dump(), R"(["h.example"])");
  const Json ws = config({}, "2001:db8::5")["outbounds"][0];
  EXPECT_EQ(ws["server"], "2001:db8::5");
  EXPECT_EQ(ws["transport"], KeyParser::parse(kLink).outbound["transport"]);
  // TLS keeps the name from the link, as the certificate is checked against a name and not against
  // the address dialled.
  EXPECT_EQ(ws["tls"]["server_name"], "srv.example");
}

// Two builds from the same input must differ in both the API secret and the inbound password. An
// address is given because the password exists only on the second inbound.
TEST(SingBoxConfigBuilder, EveryConfigurationHasFreshSecrets) {
  const Json first = config({}, "192.0.2.7");
  const Json second = config({}, "192.0.2.7");
  const Json& api = first["experimental"]["clash_api"];
  const std::string secret = api["secret"];
  // 64 lowercase hex digits stand for 32 bytes.
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
  EXPECT_NE(secret, second["experimental"]["clash_api"]["secret"].get<std::string>());
  // No origin a page can have: an origin has no path.
  ASSERT_EQ(api["access_control_allow_origin"].size(), 1u);
  EXPECT_NE(api["access_control_allow_origin"][0].get<std::string>().find("/no-web-origin"),
            std::string::npos);
  EXPECT_EQ(api["access_control_allow_private_network"], false);

  const Json& hop = first["inbounds"][1];
  EXPECT_EQ(hop["type"], "shadowsocks");
  EXPECT_EQ(hop["tag"], "tunnel-in");
  EXPECT_EQ(hop["listen"], "127.0.0.1");
  // Differs from the mixed inbound's 20808 and the API's 20806, as all three listen on 127.0.0.1.
  EXPECT_EQ(hop["listen_port"], 20807);
  EXPECT_EQ(hop["method"], "2022-blake3-aes-128-gcm");
  const auto key = base64::decode(hop["password"].get<std::string>());
  ASSERT_TRUE(key.has_value()) << hop["password"];
  // This method takes a 128-bit key, written in base64; a key of another length would be rejected.
  EXPECT_EQ(key->size(), 16u);
  EXPECT_NE(hop["password"], second["inbounds"][1]["password"]);
}

TEST(SingBoxConfigBuilder, OnlyFullTunnelModeHasTheHop) {
  for (const std::optional<std::string>& address :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    // An empty address counts as none here too.
    const Json built = config({}, address);
    ASSERT_EQ(built["inbounds"].size(), 1u);
    EXPECT_EQ(built["inbounds"][0]["tag"], "mixed-in");
  }
  EXPECT_EQ(config({}, "192.0.2.7")["inbounds"].size(), 2u);
}

// The link has no user part, so parsing fails and the error must reach the caller with its text
// unchanged. FAIL catches a build that does not throw, and an exception of another type would
// escape the handler and fail the test as well.
TEST(SingBoxConfigBuilder, FailsWithTheParsersMessage) {
  try {
    config({}, std::nullopt, "vless://srv.example:443");
    FAIL();
  } catch (const KeyFormatError& e) {
    EXPECT_STREQ(e.what(), "vless: нет uuid или адреса");
  }
}

TEST(SingBoxConfigBuilder, WritesUtf8UnescapedAndSurvivesInvalidBytes) {
  const std::string text = SingBoxConfigBuilder::build(
      {Mode::onlySelected, {"пример.рф", "bad\xff"}}, std::nullopt, kLink, kBase);
  EXPECT_NE(text.find("\"пример.рф\""), std::string::npos);
  // The lone 0xFF byte becomes U+FFFD. With nlohmann's default strict handling, dump would throw
  // on it and no configuration would be written.
  EXPECT_NE(text.find("\"bad\xEF\xBF\xBD\""), std::string::npos);  // U+FFFD
}

TEST(RuleSets, NamesTagsAndUrls) {
  std::vector<std::string> tags;
  for (const RuleSet& set : RuleSets::all()) {
    tags.push_back(set.tag());
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"geosite-ru-blocked", "geoip-ru-blocked",
                                            "geoip-ru-blocked-community"}));
  // Index 2 relies on the order checked just above.
  const RuleSet& community = RuleSets::all()[2];
  EXPECT_EQ(community.url("https://r.example/sb"),
            "https://r.example/sb/rule-set-geoip/geoip-ru-blocked-community.srs");
  // A trailing slash on the base must not double the separator.
  EXPECT_EQ(community.url("https://r.example/sb/"), community.url("https://r.example/sb"));
  // The list is downloaded through the "proxy" outbound, so the tag here must match the one the
  // builder gives that outbound.
  EXPECT_EQ(RuleSets::singBox("https://r.example/sb")[0].dump(),
            R"({"type":"remote","tag":"geosite-ru-blocked","format":"binary",)"
            R"("url":"https://r.example/sb/rule-set-geosite/geosite-ru-blocked.srs",)"
            R"("download_detour":"proxy","update_interval":"1d"})");
}

}  // namespace
}  // namespace zanvi
