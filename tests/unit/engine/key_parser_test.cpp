/*
 * Feeds share links to KeyParser::parse and checks the key it builds: protocol, name, address,
 * label, warnings and the JSON outbound meant for the core. A link can end in three ways here: it
 * parses silently, it parses with warnings about what the core cannot do, or it throws
 * KeyFormatError with a fixed message. Two tables drive parameterised tests, one test per row, and
 * the PrintTo overloads give the text a row is reported by. The plain tests at the end cover the
 * port's JSON type, the tag's place and the mapping of foreign names.
 */
#include "engine/key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base64.h"

namespace zanvi {
namespace {

using Json = nlohmann::ordered_json;

// Gives the standard alphabet; the url-safe vmess row has to swap the characters itself.
std::string b64(std::string_view bytes) {
  return base64::encode(bytes);
}

// One link and all that parse must give for it. The rows fill the members by position, so a member
// moved or added here has to be moved or added in every row too.
struct ParseCase {
  std::string what;
  std::string link;
  // The name falls back to the host when the link gives none. The host is expected bare:
  // [2001:db8::1] in the link becomes 2001:db8::1 here.
  std::string protocol, name, host;
  // 0 when a vless link names no port; that is accepted, not refused.
  int port;
  // Protocol, security and transport joined by " · ", with absent parts left out: a vless link
  // with neither is just "VLESS". Shadowsocks shows its cipher instead, as in "SS · AES-256-GCM".
  std::string label;
  // Compared as a whole, so an extra warning or another order fails as well.
  std::vector<std::string> warnings;
  std::string outbound;  // JSON text, member order significant
};

// GoogleTest finds this overload through the argument's type, so it must stay in the namespace of
// ParseCase. Without it a failed row would be reported as a dump of the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.what;
}

class ParsesLink : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsesLink, GivesKey) {
  const ParseCase& c = GetParam();
  const ParsedKey key = KeyParser::parse(c.link);
  EXPECT_EQ(key.protocol, c.protocol);
  // Escapes are decoded only where they form whole UTF-8 characters: in "%E2%82 %D0%BF" the first
  // two bytes are a cut-off sequence and stay as written, while the last two become "п". Blanks
  // around the whole link are dropped, and an unescaped name passes through as it is.
  EXPECT_EQ(key.name, c.name);
  EXPECT_EQ(key.host, c.host);
  EXPECT_EQ(key.port, c.port);
  EXPECT_EQ(key.label, c.label);
  // A warning does not stop the parse. With type=xhttp the key is still built and labelled XHTTP,
  // but its outbound has no transport member; an unknown shadowsocks plugin is warned about and
  // yet kept in the outbound.
  EXPECT_EQ(key.warnings, c.warnings);
  // Parsing the expected text and dumping it again removes the line breaks and indents of the raw
  // strings but keeps the member order, so order counts and layout does not.
  EXPECT_EQ(key.outbound.dump(), Json::parse(c.outbound).dump());
}

// WS and TLS are in capitals and aid is text, yet the outbound must hold "ws", enabled TLS and the
// number 2. There is no sni, so server_name is taken from host: cdn.example, not vm.example. The
// name comes from ps, which wins over the "#ignored" its row appends.
const std::string kVmessWs = R"({"v":"2","ps":"Вена","add":"vm.example","port":443,)"
                             R"("id":"id-1","aid":"2","scy":"aes-128-gcm","net":"WS",)"
                             R"("host":"cdn.example","path":"/v","tls":"TLS","fp":"firefox"})";

// Defaults the rows fix: trojan has TLS unless security=none, while vless has it only when asked;
// server_name is sni, else the host parameter, else the server; a missing or empty fp means
// chrome. In a query "+" is a space, so path=%2Fa+b gives "/a b". The vless id keeps its escapes
// (u%2D1), but a trojan or shadowsocks password is decoded (p%20w gives "p w"). For plugins,
// simple-obfs;obfs=http is split at the semicolon into the plugin obfs-local and the options
// obfs=http.
INSTANTIATE_TEST_SUITE_P(
    Schemes, ParsesLink,
    testing::Values(
        ParseCase{"vless REALITY gRPC",
                  "  vless://uuid-1@example.com:443?encryption=none&flow=xtls-rprx-vision"
                  "&security=reality&sni=www.microsoft.com&pbk=PK&sid=ab12&type=grpc"
                  "&serviceName=svc#%D0%93%D0%B5%D1%80%D0%BC%D0%B0%D0%BD%D0%B8%D1%8F%201 ",
                  "vless",
                  "Германия 1",
                  "example.com",
                  443,
                  "VLESS · REALITY · GRPC",
                  {},
                  R"({"type":"vless","server":"example.com","server_port":443,"uuid":"uuid-1",
                  "flow":"xtls-rprx-vision","packet_encoding":"xudp","tls":{"enabled":true,
                  "server_name":"www.microsoft.com","insecure":false,"utls":{"enabled":true,
                  "fingerprint":"chrome"},"reality":{"enabled":true,"public_key":"PK",
                  "short_id":"ab12"}},"transport":{"type":"grpc","service_name":"svc"}})"},
        ParseCase{"capital scheme, no port, raw name",
                  "VLESS://u%2D1@Host.example#Мой сервер",
                  "vless",
                  "Мой сервер",
                  "Host.example",
                  0,
                  "VLESS",
                  {},
                  R"({"type":"vless","server":"Host.example","server_port":0,"uuid":"u%2D1",
                  "packet_encoding":"xudp"})"},
        ParseCase{"vless TLS ws, form-decoded query, IPv6 host",
                  "vless://u@[2001:db8::1]:8443?security=tls&type=ws&path=%2Fa+b&host=cdn.example"
                  "&alpn=h2,http%2F1.1&allowInsecure=1&fp=",
                  "vless",
                  "2001:db8::1",
                  "2001:db8::1",
                  8443,
                  "VLESS · TLS · WS",
                  {},
                  R"({"type":"vless","server":"2001:db8::1","server_port":8443,"uuid":"u",
                  "packet_encoding":"xudp","tls":{"enabled":true,"server_name":"cdn.example",
                  "insecure":true,"alpn":["h2","http/1.1"],"utls":{"enabled":true,
                  "fingerprint":"chrome"}},"transport":{"type":"ws","path":"/a b",
                  "headers":{"Host":"cdn.example"}}})"},
        ParseCase{"vless xhttp: no transport, labelled and warned",
                  "vless://u@h.example:443?security=tls&type=xhttp&sni=s.example&insecure=1",
                  "vless",
                  "h.example",
                  "h.example",
                  443,
                  "VLESS · TLS · XHTTP",
                  {"транспорт «xhttp» ядро не умеет"},
                  R"({"type":"vless","server":"h.example","server_port":443,"uuid":"u",
                  "packet_encoding":"xudp","tls":{"enabled":true,"server_name":"s.example",
                  "insecure":true,"utls":{"enabled":true,"fingerprint":"chrome"}}})"},
        ParseCase{
            "vless REALITY without pbk, foreign encryption, httpupgrade",
            "vless://u@h.example:1?security=REALITY&encryption=mlkem&type=httpupgrade"
            "&sni=s.example&flow=",
            "vless",
            "h.example",
            "h.example",
            1,
            "VLESS · REALITY · HTTPUPGRADE",
            {"reality без публичного ключа (pbk)", "шифрование vless «mlkem» не поддерживается"},
            R"({"type":"vless","server":"h.example","server_port":1,"uuid":"u",
                  "packet_encoding":"xudp","tls":{"enabled":true,"server_name":"s.example",
                  "insecure":false,"utls":{"enabled":true,"fingerprint":"chrome"},
                  "reality":{"enabled":true,"public_key":""}},"transport":{"type":"httpupgrade",
                  "path":"/","host":"s.example"}})"},
        ParseCase{"trojan without query: TLS by default, decoded password",
                  "trojan://p%40ss%E2%82@t.example:443",
                  "trojan",
                  "t.example",
                  "t.example",
                  443,
                  "TROJAN · TLS",
                  {},
                  R"({"type":"trojan","server":"t.example","server_port":443,
                  "password":"p@ss%E2%82","tls":{"enabled":true,"server_name":"t.example",
                  "insecure":false,"utls":{"enabled":true,"fingerprint":"chrome"}}})"},
        ParseCase{"trojan with security none: no TLS, plain label",
                  "trojan://pw@t.example:80?security=none#T",
                  "trojan",
                  "T",
                  "t.example",
                  80,
                  "TROJAN",
                  {},
                  R"({"type":"trojan","server":"t.example","server_port":80,"password":"pw"})"},
        ParseCase{"vmess ws TLS, numeric port, text alter id",
                  "vmess://" + b64(kVmessWs) + "#ignored",
                  "vmess",
                  "Вена",
                  "vm.example",
                  443,
                  "VMESS · TLS · WS",
                  {},
                  R"({"type":"vmess","server":"vm.example","server_port":443,"uuid":"id-1",
                  "security":"aes-128-gcm","alter_id":2,"packet_encoding":"xudp",
                  "tls":{"enabled":true,"server_name":"cdn.example","insecure":false,
                  "utls":{"enabled":true,"fingerprint":"firefox"}},"transport":{"type":"ws",
                  "path":"/v","headers":{"Host":"cdn.example"}}})"},
        ParseCase{"vmess url-safe unpadded base64, string port, defaults",
                  "Vmess://" +
                      [] {
                        // The three bytes i?> of the id encode to "aT8+", so the swap below has a
                        // "+" to turn into "-". The text "x" in aid is no number and must give
                        // alter_id 0, and the missing scy must give "auto".
                        std::string s =
                            b64(R"({"add":"v.example","port":"8080","id":"i?>","aid":"x"})");
                        while (s.back() == '=')
                          s.pop_back();
                        // Taken by reference, so the assignment changes s itself; characters other
                        // than "+" and "/" are written back unchanged.
                        for (char& c : s)
                          c = c == '+' ? '-' : c == '/' ? '_' : c;
                        return s;
                      }(),
                  "vmess",
                  "v.example",
                  "v.example",
                  8080,
                  "VMESS",
                  {},
                  R"({"type":"vmess","server":"v.example","server_port":8080,"uuid":"i?>",
                  "security":"auto","alter_id":0,"packet_encoding":"xudp"})"},
        ParseCase{"ss whole-base64 form with an escaped space in the name",
                  "ss://" + b64("aes-256-gcm:secret@198.51.100.4:8388") + "/ignored#My%20Key",
                  "shadowsocks",
                  "My Key",
                  "198.51.100.4",
                  8388,
                  "SS · AES-256-GCM",
                  {},
                  R"({"type":"shadowsocks","server":"198.51.100.4","server_port":8388,
                  "method":"aes-256-gcm","password":"secret"})"},
        ParseCase{"ss base64 user-info, bracketed IPv6, simple-obfs plugin",
                  "ss://" + b64("chacha20-ietf-poly1305:pw") +
                      "@[2001:db8::2]:443/?plugin=simple-obfs%3Bobfs%3Dhttp",
                  "shadowsocks",
                  "2001:db8::2",
                  "2001:db8::2",
                  443,
                  "SS · CHACHA20-IETF-POLY1305",
                  {},
                  R"({"type":"shadowsocks","server":"2001:db8::2","server_port":443,
                  "method":"chacha20-ietf-poly1305","password":"pw","plugin":"obfs-local",
                  "plugin_opts":"obfs=http"})"},
        ParseCase{"ss plain user-info, Outline prefix, unknown plugin, broken escape run",
                  "ss://aes-128-gcm:p%20w@s.example:9?prefix=%16%03&plugin=kcp#%E2%82 %D0%BF",
                  "shadowsocks",
                  "%E2%82 п",
                  "s.example",
                  9,
                  "SS · AES-128-GCM",
                  {"маскировка prefix из Outline: наше ядро её не умеет, на сетях с фильтрацией "
                   "такой ключ может не открыться",
                   "плагин «kcp» не поддерживается"},
                  R"({"type":"shadowsocks","server":"s.example","server_port":9,
                  "method":"aes-128-gcm","password":"p w","plugin":"kcp"})"}));

// A link that must be refused, with the full text of the exception. The message is compared whole,
// so a change of wording in the parser has to be made here too.
struct RejectCase {
  std::string link;
  std::string message;
};

// Prints the link, because several rows share one message and could not be told apart by it.
void PrintTo(const RejectCase& c, std::ostream* os) {
  *os << c.link;
}

class RejectsLink : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectsLink, WithExactMessage) {
  // Only KeyFormatError counts as a refusal. An exception of another type passes this catch, and
  // GoogleTest reports the test as failed.
  try {
    KeyParser::parse(GetParam().link);
    // Reached only if parse did not throw. FAIL records the failure and returns from the test
    // body.
    FAIL() << "accepted " << GetParam().link;
  } catch (const KeyFormatError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RejectsLink,
    testing::Values(RejectCase{"HTTP://x.example", "Неизвестный тип ссылки: http://"},
                    RejectCase{"just text", "Неизвестный тип ссылки: just text://"},
                    RejectCase{"vless://h.example:443?security=tls", "vless: нет uuid или адреса"},
                    RejectCase{"vless", "vless: нет uuid или адреса"},
                    RejectCase{"ss", "ss: не удалось разобрать ключ"},
                    RejectCase{"VMESS", "vmess: ожидался base64 с JSON"},
                    RejectCase{"vless://u@:443", "vless: нет uuid или адреса"},
                    RejectCase{"trojan://@t.example:443", "trojan: нет пароля или адреса"},
                    RejectCase{"vless://u@h.example:44x3",
                               "некорректный URI: недопустимый символ «x» в позиции 23"},
                    RejectCase{"trojan://p w@t.example:1",
                               "некорректный URI: недопустимый символ «\\x20» в позиции 11"},
                    RejectCase{"vless://u@[2001:db8::1:443",
                               "некорректный URI: ссылка оборвана в позиции 27"},
                    RejectCase{"vless://u@h.example:65536",
                               "некорректный URI: порт «65536» вне диапазона 0–65535"},
                    RejectCase{"vmess://not*base64", "vmess: ожидался base64 с JSON"},
                    RejectCase{"vmess://" + b64("[1,2]"), "vmess: ожидался base64 с JSON"},
                    RejectCase{"vmess://" + b64("{\"add\":"), "vmess: ожидался base64 с JSON"},
                    RejectCase{"vmess://" + b64("{\"add\":\"a\",\"port\":0,\"id\":\"i\"}"),
                               "vmess: нет адреса, порта или id"},
                    RejectCase{"vmess://" + b64("{\"add\":\"a\",\"port\":\"-5\",\"id\":\"i\"}"),
                               "vmess: нет адреса, порта или id"},
                    RejectCase{"vmess://" + b64("{\"add\":\"a\",\"port\":443}"),
                               "vmess: нет адреса, порта или id"},
                    RejectCase{"vmess://" + b64("{\"port\":443,\"id\":\"i\"}"),
                               "vmess: нет адреса, порта или id"},
                    RejectCase{"ss://***", "ss: не удалось разобрать ключ"},
                    RejectCase{"ss://" + b64("no-at-sign:here"), "ss: не удалось разобрать ключ"},
                    RejectCase{"ss://" + b64("nocolon") + "@h.example:1",
                               "ss: не удалось разобрать метод и пароль"},
                    RejectCase{"ss://m:p@h.example", "не разобрать адрес: h.example"},
                    RejectCase{"ss://m:p@h.example:99999/", "не разобрать адрес: h.example:99999"},
                    RejectCase{"ss://m:p@[a]b:1", "не разобрать адрес: [a]b:1"}));

TEST(KeyParser, VmessPortAsTextOrNumberIsTheSame) {
  // The value goes into the JSON as it stands, so its own quotes decide the type: 8443 is written
  // as a number, "\"8443\"" as a string.
  const auto port = [](const std::string& value) {
    return KeyParser::parse("vmess://" +
                            b64(R"({"add":"a.example","id":"i","port":)" + value + "}"))
        .port;
  };
  EXPECT_EQ(port("8443"), 8443);
  EXPECT_EQ(port("\"8443\""), 8443);
}

// The outbound starts with server, has type second and no tag. The result must move type to the
// front, put the tag "proxy" after it and leave the other members in their order.
TEST(KeyParser, OutboundWithTagPutsTypeThenTagFirst) {
  ParsedKey key;
  key.outbound = Json::parse(R"({"server":"s","type":"vless","tls":{"enabled":true}})");
  EXPECT_EQ(key.outboundWithTag().dump(),
            R"({"type":"vless","tag":"proxy","server":"s","tls":{"enabled":true}})");
}

// Names other clients write for what the core calls otherwise, or not at all: each becomes the
// nearest the core has, so the core never refuses a configuration over them.
TEST(KeyParser, OtherClientsNamesBecomeTheCoresOwn) {
  struct Case {
    std::string link;
    std::string pointer;  // into the outbound
    // nullptr means that the outbound must not have the member at all.
    nlohmann::ordered_json expected;
  };
  const std::string vless = "vless://u@h.example:443?security=tls&sni=h.example";
  const std::string reality = "vless://u@h.example:443?security=reality&pbk=PK&sni=h.example";
  // scy is pasted into the JSON without escaping, so a row's value must not hold quotes or
  // backslashes.
  const auto vmess = [](const std::string& scy) {
    return "vmess://" +
           base64::encode(R"({"add":"h.example","port":443,"id":"u","scy":")" + scy + "\"}");
  };
  // An unknown fingerprint becomes chrome, and randomizednoalpn its near relative randomized.
  // "unsafe" removes the utls block under plain TLS, but under REALITY it becomes chrome, since
  // the core's REALITY client cannot work without uTLS. The flow loses its -udp443 ending. A vmess
  // cipher the core lacks, such as aes-128-ctr, becomes auto, while a known one is only put in
  // lower case.
  const Case cases[] = {
      {vless + "&fp=CHROME", "/tls/utls/fingerprint", "chrome"},
      {vless + "&fp=chrome_psk", "/tls/utls/fingerprint", "chrome_psk"},
      {vless + "&fp=randomizednoalpn", "/tls/utls/fingerprint", "randomized"},
      {vless + "&fp=somebrowser", "/tls/utls/fingerprint", "chrome"},
      {vless + "&fp=unsafe", "/tls/utls", nullptr},
      {reality + "&fp=unsafe", "/tls/utls/fingerprint", "chrome"},
      {vless + "&flow=xtls-rprx-vision-udp443", "/flow", "xtls-rprx-vision"},
      {vless + "&flow=xtls-rprx-vision", "/flow", "xtls-rprx-vision"},
      {vmess("aes-128-ctr"), "/security", "auto"},
      {vmess("CHACHA20-POLY1305"), "/security", "chacha20-poly1305"},
      {vmess("zero"), "/security", "zero"},
  };
  for (const Case& c : cases) {
    const ParsedKey key = KeyParser::parse(c.link);
    const nlohmann::ordered_json::json_pointer at(c.pointer);
    // contains has to come first, because at() throws on a path that is not there. An absent
    // member turns into JSON null here and so equals the nullptr of its row.
    EXPECT_EQ(key.outbound.contains(at) ? key.outbound.at(at) : nullptr, c.expected)
        << c.link << " " << key.outbound.dump();
  }
}

}  // namespace
}  // namespace zanvi
