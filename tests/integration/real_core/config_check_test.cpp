// Every configuration the engine writes, and the shipped full-tunnel one, passes the real
// core's own check: each protocol row crossed with the four routing modes, with and without
// the resolved server address of full-tunnel mode; and links of every kind the share-link
// parser takes without a warning — each protocol, transport, security and option, in the forms
// clients write them. A refusal would reach the user as a failed connect naming a field they
// never wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core_launch/tun_config.h"
#include "engine/base64.h"
#include "engine/key_parser.h"
#include "engine/routing_rules.h"
#include "engine/singbox_config_builder.h"
#include "processes.h"
#include "protocol_cases.h"
#include "real_core.h"

namespace zanvi::realcore {
namespace {

// Configuration texts come from three places here and each is put to the core binary's own check
// command, where an empty string means acceptance. Protocol rows and share links go through
// SingBoxConfigBuilder, while the shipped file goes through TunnelConfigFor. Every text then ends
// in coreRefusal, which writes it to disk and turns the exit code into a readable verdict. A test
// makes one TempFolder and keeps it for its whole run; coreRefusal reuses a single file name in
// it, so checks sharing a folder must run one after another.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes over the X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/zanvi-core-check-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    // With an error code remove_all reports a failed deletion here instead of throwing, and an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The core's verdict on one configuration text: empty when it accepts it.
std::string coreRefusal(const std::string& folder, const std::string& config) {
  const std::string file = folder + "/config.json";
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // the file closed before the core opens it. Truncation keeps the tail of a longer earlier
  // configuration from staying behind a shorter one.
  std::ofstream(file, std::ios::trunc) << config;
  RunResult check = run({corePath(), "check", "-c", file});
  // The exit code goes into the text so that a refusal is never empty, even if the core prints
  // nothing: code 1 without output still gives "exit 1: ".
  return check.exitCode == 0 ? std::string()
                             : "exit " + std::to_string(check.exitCode) + ": " + check.output;
}

class EngineConfig : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(EngineConfig, PassesTheCoresCheckInEveryModeWithAndWithoutAnAddress) {
  REQUIRE_REAL_CORE();
  TempFolder folder;
  for (DomainRoutingMode mode : kDomainRoutingModes) {
    for (const std::optional<std::string>& address :
         {std::optional<std::string>(), std::optional<std::string>("192.0.2.2")}) {
      const DomainRoutingRule rule{mode, {"listed.test", "example.org"}};
      const std::string config =
          SingBoxConfigBuilder::build(rule, address, GetParam().link, "https://rules.rig.test");
      // EXPECT rather than ASSERT, so one refused combination does not hide the others: four modes
      // with two address choices give eight checks for each row.
      EXPECT_EQ(coreRefusal(folder.path(), config), "")
          << "mode " << domainRoutingModeName(mode) << ", address " << address.value_or("none")
          << "\n"
          << config;
    }
  }
}

// The parameter list is evaluated before any test body runs, so the rows are made from a default
// RigServer. Each row's name becomes part of a test name, which GoogleTest wants unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Protocols, EngineConfig, ::testing::ValuesIn(protocolCases(RigServer{})),
                         [](const auto& info) { return info.param.name; });

// As the service writes it for one connect: the hop keyed, the caller's core direct.
TEST(ShippedTunConfig, PassesTheCoresCheckOnceKeyed) {
  REQUIRE_REAL_CORE();
  std::ifstream shipped(SHIPPED_TUN_CONFIG);
  const auto keyed = core_launch::TunnelConfigFor(
      std::string{std::istreambuf_iterator<char>(shipped), {}},
      {"q83vEjRWeJq83vEjRWeJqw==", "/opt/zanvivpn/zanvivpn-core", 1000});
  // This must stop the test when there is no value, because the check below dereferences the
  // result.
  ASSERT_TRUE(keyed.has_value());
  TempFolder folder;
  EXPECT_EQ(coreRefusal(folder.path(), *keyed), "") << *keyed;
}

constexpr const char* kUuid = "5f0c1d2e-3a4b-4c5d-8e6f-708192a3b4c5";
constexpr const char* kPbk = "jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0";

std::string vmess(const std::string& json) {
  return "vmess://" + base64::encode(json);
}

// The members are pasted in right after the id, so a non-empty text must begin with its own comma:
// ,"aid":64 ends the object as "id":"<uuid>","aid":64}. A name the base already has, such as port,
// then stands in the object twice.
std::string vmessJson(const std::string& members) {
  return std::string(R"({"v":"2","ps":"vm","add":"vpn.example.com","port":"443","id":")") + kUuid +
         "\"" + members + "}";
}

// Only method:password is encoded; the tail is added as it is, so a caller who replaces it must
// bring the @, the host and the port.
std::string ss(const std::string& method, const std::string& password,
               const std::string& tail = "@vpn.example.com:8388#ss") {
  return "ss://" + base64::encode(method + ":" + password) + tail;
}

// The links: a base per protocol, varied one dimension at a time, and the pairs that only
// exist together (vision over TLS or REALITY, a transport over each security).
std::vector<std::string> links() {
  std::vector<std::string> out;
  const std::string vless = std::string("vless://") + kUuid + "@vpn.example.com:443";
  // Escapes keep a path's own query apart from the link's: %2Fws%3Fed%3D2048 stands for
  // /ws?ed=2048.
  const std::vector<std::string> transports{
      "type=tcp",
      "type=raw",
      "type=tcp&headerType=none",
      "type=ws&path=%2Fws&host=cdn.example.com",
      "type=ws&path=%2Fws%3Fed%3D2048",
      "type=ws",
      "type=grpc&serviceName=grpc-svc",
      "type=grpc&serviceName=grpc-svc&mode=multi",
      "type=grpc",
      "type=httpupgrade&path=%2Fup&host=cdn.example.com",
      "type=httpupgrade",
      "type=h2&path=%2Fh2&host=cdn.example.com",
      "type=http&path=%2Fh2",
      "type=http",
  };
  const std::vector<std::string> securities{
      "security=none",
      "security=tls&sni=vpn.example.com",
      "security=tls&sni=vpn.example.com&fp=firefox&alpn=h2%2Chttp%2F1.1",
      "security=reality&sni=www.example.com&fp=chrome&pbk=" + std::string(kPbk) +
          "&sid=6ba85179e30d4fc2",
      "security=reality&sni=www.example.com&pbk=" + std::string(kPbk),
  };
  // Fourteen transports over five securities give 70 links.
  for (const std::string& transport : transports) {
    for (const std::string& security : securities) {
      out.push_back(vless + "?" + transport + "&" + security + "&encryption=none#v");
    }
  }
  for (const std::string& flow :
       std::vector<std::string>{"xtls-rprx-vision", "xtls-rprx-vision-udp443"}) {
    out.push_back(vless + "?type=tcp&security=tls&sni=vpn.example.com&flow=" + flow + "#v");
    out.push_back(vless + "?type=tcp&security=reality&sni=www.example.com&flow=" + flow +
                  "&pbk=" + kPbk + "&sid=ab#v");
  }
  for (const std::string& fp : std::vector<std::string>{
           "chrome", "chrome_psk", "chrome_psk_shuffle", "chrome_padding_psk_shuffle", "chrome_pq",
           "chrome_pq_psk", "firefox", "safari", "ios", "android", "edge", "360", "qq", "random",
           "randomized", "randomizednoalpn", "unsafe", "chrome_psk", "CHROME"}) {
    out.push_back(vless + "?security=tls&sni=vpn.example.com&fp=" + fp + "#v");
  }
  out.push_back(vless + "?type=tcp&security=reality&sni=www.example.com&fp=unsafe&pbk=" + kPbk +
                "#v");
  // These follow a query that already has security=tls, so the last option gives the same
  // parameter twice, in different letter case.
  for (const std::string& option : std::vector<std::string>{
           "allowInsecure=1", "insecure=1", "alpn=h2", "alpn=http%2F1.1", "alpn=h3", "spx=%2F",
           "sid=", "packetEncoding=xudp", "security=TLS"}) {
    out.push_back(vless + "?security=tls&sni=vpn.example.com&" + option + "#v");
  }
  out.push_back(std::string("vless://") + kUuid + "@[2001:db8::1]:10443?security=none#v6");
  out.push_back(std::string("vless://") + kUuid + "@203.0.113.7:443?security=tls#ip");

  // The password is p@ss:word; unescaped, its @ could be taken for the one before the host.
  const std::string trojan = "trojan://p%40ss%3Aword@vpn.example.com:443";
  for (const std::string& transport : transports) {
    out.push_back(trojan + "?" + transport + "&sni=vpn.example.com#t");
  }
  out.push_back(trojan + "#t");
  out.push_back(trojan + "?security=none#t");
  out.push_back(trojan + "?security=reality&sni=www.example.com&pbk=" + kPbk + "#t");
  out.push_back(trojan + "?allowInsecure=1&fp=safari&alpn=h2#t");

  // The empty strings write a member that is present but blank, which is not the same input as a
  // member left out.
  for (const std::string& net :
       std::vector<std::string>{"", "tcp", "ws", "grpc", "httpupgrade", "h2", "http"}) {
    for (const std::string& tls : std::vector<std::string>{"", "tls"}) {
      out.push_back(vmess(vmessJson(
          R"(,"aid":"0","net":")" + net +
          R"(","type":"none","host":"cdn.example.com","path":"/p","tls":")" + tls + "\"")));
    }
  }
  for (const std::string& scy : std::vector<std::string>{"auto", "none", "zero", "aes-128-gcm",
                                                         "chacha20-poly1305", "aes-128-ctr", ""}) {
    out.push_back(vmess(vmessJson(R"(,"scy":")" + scy + "\"")));
  }
  for (const std::string& member : std::vector<std::string>{
           R"(,"aid":64)", R"(,"aid":"1")", R"(,"port":443)",
           R"(,"tls":"tls","sni":"vpn.example.com","alpn":"h2,http/1.1","fp":"randomized")",
           R"(,"net":"grpc","path":"svc","tls":"tls")", R"(,"net":"ws","path":"/ws?ed=2048")"}) {
    out.push_back(vmess(vmessJson(member)));
  }

  // The 2022 methods take a base64 key of a fixed length, 16 bytes for aes-128 and 32 for the
  // other two, so a plain password like the one above would not fit. ss() then encodes the key a
  // second time together with the method.
  const std::string key16 = base64::encode("0123456789abcdef");
  const std::string key32 = base64::encode("0123456789abcdef0123456789abcdef");
  for (const std::string& method : std::vector<std::string>{
           "aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305",
           "xchacha20-ietf-poly1305", "none", "aes-128-ctr", "aes-192-ctr", "aes-256-ctr",
           "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20"}) {
    out.push_back(ss(method, "secret"));
  }
  out.push_back(ss("2022-blake3-aes-128-gcm", key16));
  out.push_back(ss("2022-blake3-aes-256-gcm", key32));
  out.push_back(ss("2022-blake3-chacha20-poly1305", key32));
  out.push_back(ss("2022-blake3-aes-128-gcm", key16 + ":" + key16));
  out.push_back("ss://chacha20-ietf-poly1305:secret@vpn.example.com:8388#plain");
  // In this form the host and port are inside the encoded part too, so ss(), which leaves them
  // outside, cannot build it.
  out.push_back("ss://" + base64::encode("aes-256-gcm:secret@vpn.example.com:8388") + "#legacy");
  out.push_back(ss("aes-256-gcm", "secret", "@[2001:db8::1]:8388#v6"));
  out.push_back(ss("aes-256-gcm", "secret", "@vpn.example.com:8388/?outline=1#outline"));
  // The plugin's options are escaped as one query value: %3B is the semicolon between them and %3D
  // the equals sign within one.
  for (const std::string& plugin : std::vector<std::string>{
           "obfs-local%3Bobfs%3Dhttp%3Bobfs-host%3Dwww.example.com", "simple-obfs%3Bobfs%3Dtls",
           "obfs-local",
           "v2ray-plugin%3Bmode%3Dwebsocket%3Bhost%3Dcdn.example.com%3Bpath%3D%2Fws%3Btls",
           "v2ray-plugin"}) {
    out.push_back(ss("aes-256-gcm", "secret", "@vpn.example.com:8388/?plugin=" + plugin + "#p"));
  }
  return out;
}

TEST(LinkVariety, EveryLinkTheParserTakesPassesTheCoresCheck) {
  REQUIRE_REAL_CORE();
  TempFolder folder;
  int checked = 0;
  for (const std::string& link : links()) {
    ParsedKey key;
    try {
      key = KeyParser::parse(link);
    } catch (const KeyFormatError& e) {
      // A link the parser throws on fails the test, unlike one it only warns about, and the loop
      // goes on to report the rest.
      ADD_FAILURE() << "the parser refuses " << link << ": " << e.what();
      continue;
    }
    if (!key.warnings.empty()) {
      continue;  // the user is told before connecting what the core will not do
    }
    ++checked;
    // The routing modes change nothing in the key's outbound; the rows above cross them.
    const DomainRoutingRule rule{DomainRoutingMode::onlyBlocked, {"listed.test"}};
    // The builder is given the link text, not the parsed key, which serves here only for its
    // warnings and the failure message.
    const std::string config =
        SingBoxConfigBuilder::build(rule, std::nullopt, link, "https://rules.rig.test");
    EXPECT_EQ(coreRefusal(folder.path(), config), "") << link << "\n" << key.outbound.dump();
  }
  // Guards against a pass that checked almost nothing, since links with warnings are skipped
  // silently. links() returns 178 entries, so the test still passes with 77 of them left out and
  // fails with 78.
  EXPECT_GT(checked, 100) << "links with warnings left too few to check";
}

}  // namespace
}  // namespace zanvi::realcore
