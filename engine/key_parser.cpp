/*
 * Reads vless, vmess, trojan and ss share links into a ParsedKey, which holds the server, a
 * display name, a label, warnings and the core's outbound as JSON. parse picks a reader by scheme.
 * The vless and trojan readers share readUriLink, while vmess and ss unpack base64 by their own
 * rules; the first three describe TLS and transport as QueryParams so that the same outbound
 * helpers serve them. A link that cannot be used ends in KeyFormatError. extractLinks works apart
 * from this: it finds candidates in free text by prefix and does not parse them.
 */
#include "engine/key_parser.h"

#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "engine/base64.h"
#include "engine/outbound_parts.h"
#include "engine/percent_decoding.h"
#include "engine/query_params.h"
#include "engine/text_util.h"
#include "engine/uri.h"

namespace zanvi {

using Json = nlohmann::ordered_json;

// Puts type first and the tag second, then copies the rest in its own order; the two extra places
// in the capacity leave room for the tag. The stored outbound stays without a tag.
Json ParsedKey::outboundWithTag() const {
  Json out = outbound::objectWithCapacity(outbound.size() + 2);
  if (auto it = outbound.find("type"); it != outbound.end()) {
    out["type"] = *it;
  }
  out["tag"] = "proxy";
  for (auto it = outbound.begin(); it != outbound.end(); ++it) {
    if (it.key() != "type") {
      out[it.key()] = it.value();
    }
  }
  return out;
}

namespace KeyParser {
namespace {

std::string str(std::string_view s) {
  return std::string(s);
}

// An absent part leaves its member out altogether instead of writing null.
void addTlsAndTransport(Json& outbound, std::optional<Json> tls, std::optional<Json> transport) {
  if (tls) {
    outbound["tls"] = std::move(*tls);
  }
  if (transport) {
    outbound["transport"] = std::move(*transport);
  }
}

// The parts of a vless:// or trojan:// link. The fragment is only a display name and
// often holds raw spaces or non-Latin text, so it is cut off before the strict
// RFC 3986 parse and decoded on its own.
struct UriLink {
  uri::Parts parts;
  std::string name;
  QueryParams params;
};

UriLink readUriLink(std::string_view link, const char* missingMessage) {
  const std::size_t hash = link.find('#');
  UriLink out;
  try {
    // With no "#" the position is npos and substr takes the whole link. A syntax error is thrown
    // again as KeyFormatError, so callers have one type to catch for a bad link.
    out.parts = uri::parse(link.substr(0, hash));
  } catch (const uri::SyntaxError& e) {
    throw KeyFormatError(e.what());
  }
  if (out.parts.userInfo.empty() || out.parts.host.empty()) {
    throw KeyFormatError(missingMessage);
  }
  const std::string_view fragment =
      hash == std::string_view::npos ? std::string_view{} : link.substr(hash + 1);
  out.name = fragment.empty() ? str(out.parts.host) : percent::decode(fragment);
  out.params = QueryParams::fromQuery(out.parts.query);
  return out;
}

ParsedKey parseVless(std::string_view link) {
  UriLink u = readUriLink(link, "vless: нет uuid или адреса");
  const std::string_view host = u.parts.host;
  // Built before the outbound because the label reads tls too; it is moved into the JSON only at
  // the end, after that last use.
  auto tls = outbound::tls(u.params, host);
  auto transport = outbound::transport(u.params, host);

  ParsedKey key;
  key.protocol = "vless";
  key.name = std::move(u.name);
  key.host = str(host);
  key.port = u.parts.port;
  key.label = outbound::label("VLESS", u.params, tls);
  key.warnings = outbound::warnings("vless", u.params);
  Json& out = key.outbound = outbound::objectWithCapacity(9);
  out["type"] = "vless";
  out["server"] = key.host;
  out["server_port"] = key.port;
  out["uuid"] = str(u.parts.userInfo);
  if (auto flow = u.params.nonEmpty("flow")) {
    out["flow"] = outbound::vlessFlow(*flow);
  }
  out["packet_encoding"] = "xudp";
  addTlsAndTransport(out, std::move(tls), std::move(transport));
  return key;
}

ParsedKey parseTrojan(std::string_view link) {
  UriLink u = readUriLink(link, "trojan: нет пароля или адреса");
  const std::string_view host = u.parts.host;
  // TLS is on unless the link asks for another security.
  auto tls = outbound::tls(u.params.withDefault("security", "tls"), host);
  auto transport = outbound::transport(u.params, host);

  ParsedKey key;
  key.protocol = "trojan";
  key.name = std::move(u.name);
  key.host = str(host);
  key.port = u.parts.port;
  key.label = outbound::label("TROJAN", u.params, tls);
  key.warnings = outbound::warnings("trojan", u.params);
  Json& out = key.outbound = outbound::objectWithCapacity(9);
  out["type"] = "trojan";
  out["server"] = key.host;
  out["server_port"] = key.port;
  // The password is percent-decoded, unlike the vless id, which is copied as it stands in the
  // link.
  out["password"] = percent::decode(u.parts.userInfo);
  addTlsAndTransport(out, std::move(tls), std::move(transport));
  return key;
}

// A VMess member through its text form (a number 443 reads as "443"); missing, null
// and nested values read as empty.
std::string memberText(const nlohmann::json& m, const char* name) {
  auto it = m.find(name);
  if (it == m.end()) {
    return {};
  }
  if (it->is_string()) {
    return it->get<std::string>();
  }
  if (it->is_number() || it->is_boolean()) {
    return it->dump();
  }
  return {};
}

// An optionally signed decimal integer that fits in int; nullopt otherwise.
std::optional<int> readInt(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over by hand.
  if (first != last && *first == '+') {
    ++first;
  }
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The parse has to reach the end: "443 " and "2.5" are refused, and so is a lone "+", which
  // leaves nothing to read.
  if (first == last || ec != std::errc() || ptr != last) {
    return std::nullopt;
  }
  return value;
}

// body: the link after "vmess://".
ParsedKey parseVmess(std::string_view body) {
  constexpr const char* kNotJson = "vmess: ожидался base64 с JSON";
  // Drops a "#name" tail, which is not part of the base64; the name comes from the JSON instead.
  const std::string_view payload = body.substr(0, body.find('#'));
  const std::optional<std::string> text = base64::decodeText(payload);
  if (!text || !text::trim(*text).starts_with('{')) {
    throw KeyFormatError(kNotJson);
  }
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so fails the next test.
  nlohmann::json m = nlohmann::json::parse(*text, nullptr, false);
  if (!m.is_object()) {
    throw KeyFormatError(kNotJson);  // malformed JSON
  }

  const std::string server = memberText(m, "add");
  // A port outside 1..65535 is as unusable as a missing one.
  int port = readInt(memberText(m, "port")).value_or(0);
  // Folding bad ports into 0 lets one check below refuse them: 70000 and "abc" both end up as 0.
  if (port < 0 || port > 65535) {
    port = 0;
  }
  const std::string uuid = memberText(m, "id");
  if (server.empty() || port == 0 || uuid.empty()) {
    throw KeyFormatError("vmess: нет адреса, порта или id");
  }

  // Rewrites the JSON members as the query parameters a vless link would carry, so the shared TLS
  // and transport helpers can read them. Only "tls", in any letter case, turns TLS on; any other
  // value becomes "none".
  QueryParams p;
  const std::string net = text::toLower(memberText(m, "net"));
  p.set("type", net.empty() ? "tcp" : net);
  p.set("security", text::toLower(memberText(m, "tls")) == "tls" ? "tls" : "none");
  // The TLS server name is the first non-empty one of sni, host and the server address.
  std::string sni = memberText(m, "sni");
  if (sni.empty()) {
    sni = memberText(m, "host");
  }
  p.set("sni", sni.empty() ? server : sni);
  // Empty members are not set at all, so the helpers see them as absent.
  for (const char* name : {"host", "path", "fp", "alpn"}) {
    if (std::string value = memberText(m, name); !value.empty()) {
      p.set(name, std::move(value));
    }
  }
  auto tls = outbound::tls(p, server);
  auto transport = outbound::transport(p, server);
  const std::string security = memberText(m, "scy");
  std::string name = memberText(m, "ps");

  ParsedKey key;
  key.protocol = "vmess";
  key.name = name.empty() ? server : std::move(name);
  key.host = server;
  key.port = port;
  key.label = outbound::label("VMESS", p, tls);
  key.warnings = outbound::warnings("vmess", p);
  Json& out = key.outbound = outbound::objectWithCapacity(9);
  out["type"] = "vmess";
  out["server"] = server;
  out["server_port"] = port;
  out["uuid"] = uuid;
  out["security"] = outbound::vmessSecurity(security);
  // A missing or unreadable value counts as 0 and does not reject the link.
  out["alter_id"] = readInt(memberText(m, "aid")).value_or(0);
  out["packet_encoding"] = "xudp";
  addTlsAndTransport(out, std::move(tls), std::move(transport));
  return key;
}

// "host:port", "[v6]:port": the whole text must match ^\[?([^\]]+?)\]?:(\d+)$.
std::optional<std::pair<std::string_view, int>> splitHostPort(std::string_view text) {
  // The last colon is the one before the port, since an IPv6 host has colons of its own.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view portText = text.substr(colon + 1);
  if (!text::allDigits(portText)) {
    return std::nullopt;
  }
  // The length limit turns away long digit strings before conversion; five digits fit in int, so
  // 99999 is read and then refused by the range check.
  const auto port = portText.size() <= 5 ? readInt(portText) : std::nullopt;
  if (!port || *port > 65535) {
    return std::nullopt;
  }
  // Takes off one closing bracket and refuses a host that is empty or still holds another. For
  // "[::1]:443" it is given "::1]" and returns "::1".
  auto hostOf = [](std::string_view left) -> std::optional<std::string_view> {
    if (!left.empty() && left.back() == ']') {
      left.remove_suffix(1);
    }
    if (left.empty() || left.find(']') != std::string_view::npos) {
      return std::nullopt;
    }
    return left;
  };
  const std::string_view left = text.substr(0, colon);
  std::optional<std::string_view> host;
  if (left.starts_with('[')) {
    host = hostOf(left.substr(1));
  }
  // The opening bracket is optional in the pattern, so when reading without it fails, the bracket
  // is tried as part of the host.
  if (!host) {
    host = hostOf(left);
  }
  if (!host) {
    return std::nullopt;
  }
  return std::pair{*host, *port};
}

// body: the link after "ss://".
ParsedKey parseShadowsocks(std::string_view body) {
  // An owned copy, because decoding may replace the whole text.
  std::string rest(body);
  std::string fragmentName;
  // The name goes first: an "@" inside it would otherwise be taken for the one before the host.
  if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
    fragmentName = percent::decode(std::string_view(rest).substr(hash + 1));
    rest.resize(hash);
  }
  // Without an "@" the whole body should be base64 of "method:password@host:port"; with one, only
  // the user part may be encoded, which is handled further down.
  if (rest.find('@') == std::string::npos) {
    auto decoded = base64::decodeText(std::string_view(rest).substr(0, rest.find('/')));
    if (!decoded || decoded->find('@') == std::string::npos) {
      throw KeyFormatError("ss: не удалось разобрать ключ");
    }
    // Has to happen before hostPart and query are taken, as both are views into rest and would
    // dangle if it changed later.
    rest = std::move(*decoded);
  }
  const std::size_t at = rest.rfind('@');
  std::string userInfo = rest.substr(0, at);
  std::string_view hostPart = std::string_view(rest).substr(at + 1);
  std::string_view query;
  if (const std::size_t question = hostPart.find('?'); question != std::string_view::npos) {
    query = hostPart.substr(question + 1);
    hostPart = hostPart.substr(0, question);
  }
  // "a.example:8388/?plugin=x" still ends in a slash once the query is cut, and the port would not
  // read as digits with it.
  if (hostPart.ends_with('/')) {
    hostPart.remove_suffix(1);
  }
  // A method and password in plain form have a colon between them; without one the user part must
  // be base64 that yields it.
  if (userInfo.find(':') == std::string::npos) {
    auto decoded = base64::decodeText(userInfo);
    if (!decoded || decoded->find(':') == std::string::npos) {
      throw KeyFormatError("ss: не удалось разобрать метод и пароль");
    }
    userInfo = std::move(*decoded);
  }
  // The first colon ends the method, so later ones belong to the password: "m:a:b" gives the
  // password "a:b".
  const std::size_t colon = userInfo.find(':');
  const std::string method = userInfo.substr(0, colon);
  const std::string password = percent::decode(std::string_view(userInfo).substr(colon + 1));
  const auto address = splitHostPort(text::trim(hostPart));
  if (!address) {
    throw KeyFormatError("не разобрать адрес: " + str(hostPart));
  }
  const auto [host, port] = *address;
  const QueryParams params = QueryParams::fromQuery(query);

  ParsedKey key;
  key.protocol = "shadowsocks";
  key.host = str(host);
  key.port = port;
  key.name = fragmentName.empty() ? key.host : std::move(fragmentName);
  key.label = "SS · " + text::toUpper(method);
  // A prefix does not reject the key; it only adds a warning for the user.
  if (params.nonEmpty("prefix")) {
    key.warnings.push_back(
        "маскировка prefix из Outline: наше ядро её не умеет, на сетях с фильтрацией такой ключ "
        "может не открыться");
  }
  Json& out = key.outbound = outbound::objectWithCapacity(9);
  out["type"] = "shadowsocks";
  out["server"] = key.host;
  out["server_port"] = port;
  out["method"] = method;
  out["password"] = password;
  if (auto plugin = params.nonEmpty("plugin")) {
    // The text up to the first semicolon is the plugin's name and the rest its options:
    // "simple-obfs;obfs=http" is stored as "obfs-local" with "obfs=http". A plugin outside the
    // three known names is still written to the outbound, with a warning beside it.
    const std::size_t semicolon = plugin->find(';');
    const std::string_view first = plugin->substr(0, semicolon);
    out["plugin"] = first == "simple-obfs" ? std::string("obfs-local") : str(first);
    if (semicolon != std::string_view::npos) {
      out["plugin_opts"] = str(plugin->substr(semicolon + 1));
    }
    if (first != "obfs-local" && first != "simple-obfs" && first != "v2ray-plugin") {
      key.warnings.push_back("плагин «" + str(first) + "» не поддерживается");
    }
  }
  return key;
}

}  // namespace

// Blanks around the link are dropped and the scheme may be in any letter case. The vless and
// trojan readers get the whole link because they parse it as a URI; the other two get only what
// follows "://". Text without a scheme is refused with all of it quoted in the message.
ParsedKey parse(std::string_view link) {
  link = text::trim(link);
  const std::size_t sep = link.find("://");
  const std::string scheme = text::toLower(link.substr(0, sep));
  // Without "://" the whole text is the scheme and nothing follows it.
  const std::string_view body =
      sep == std::string_view::npos ? std::string_view{} : link.substr(sep + 3);
  if (scheme == "vless") {
    return parseVless(link);
  }
  if (scheme == "trojan") {
    return parseTrojan(link);
  }
  if (scheme == "ss") {
    return parseShadowsocks(body);
  }
  if (scheme == "vmess") {
    return parseVmess(body);
  }
  throw KeyFormatError("Неизвестный тип ссылки: " + scheme + "://");
}

bool looksLikeKey(std::string_view text) {
  text = text::trim(text);
  static constexpr std::array<std::string_view, 4> kPrefixes{"vless://", "vmess://", "trojan://",
                                                             "ss://"};
  for (std::string_view prefix : kPrefixes) {
    if (text::startsWithNoCase(text, prefix)) {
      return true;
    }
  }
  return false;
}

// Returns links in the order they first appear, with exact repeats dropped; two links that differ
// only in their name both stay.
std::vector<std::string> extractLinks(std::string_view text) {
  std::vector<std::string> links;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string_view link) {
    if (seen.emplace(link).second) {
      links.emplace_back(link);
    }
  };
  // Calls visit with each non-empty run between separator characters.
  auto forEachPiece = [](std::string_view s, auto isSeparator, auto&& visit) {
    std::size_t i = 0;
    while (i < s.size()) {
      // Skipping runs of separators means "\r\n" and blank lines produce no empty pieces.
      while (i < s.size() && isSeparator(s[i])) {
        ++i;
      }
      const std::size_t start = i;
      while (i < s.size() && !isSeparator(s[i])) {
        ++i;
      }
      if (i > start) {
        visit(s.substr(start, i - start));
      }
    }
  };
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
  // Pasted text is split at every blank, so a raw space in a link's name ends the link there. A
  // decoded subscription is split only at line ends, and "#My Home" stays whole.
  forEachPiece(text, isBlank, [&](std::string_view token) {
    token = text::trim(token);
    if (token.empty()) {
      return;
    }
    if (looksLikeKey(token)) {
      add(token);
      return;
    }
    const std::optional<std::string> decoded = base64::decodeText(token);
    // An ordinary word can happen to be valid base64, so decoded text without "://" is passed
    // over.
    if (!decoded || decoded->find("://") == std::string::npos) {
      return;
    }
    forEachPiece(*decoded, isLineEnd, [&](std::string_view line) {
      line = text::trim(line);
      if (looksLikeKey(line)) {
        add(line);
      }
    });
  });
  return links;
}

}  // namespace KeyParser
}  // namespace zanvi
