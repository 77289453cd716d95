/*
 * Translates the query parameters of a share link into parts of a core outbound: the TLS object,
 * the transport object, names the core accepts, a display label and warnings for the user. The
 * functions keep no state and can be called in any order, except that label() takes the object
 * tls() returned. Most values are read through lookups that treat an empty parameter like a
 * missing one. warnings() reads the parameters again instead of watching what tls() and
 * transport() built, so its conditions have to stay in step with theirs.
 */
#include "engine/outbound_parts.h"

#include <algorithm>
#include <array>

#include "engine/text_util.h"

namespace zanvi::outbound {
namespace {

using Json = nlohmann::ordered_json;

// Lower-casing here lets "WS" and "ws" take the same path in transport(), label() and warnings().
// A missing or empty "type" counts as "tcp".
std::string transportType(const QueryParams& params) {
  return params.lowerOr("type", "tcp");
}

// "sni", else "host", else the server's own name.
std::string_view hostName(const QueryParams& params, std::string_view serverHost) {
  // The result is a view into params or serverHost, so callers copy it with str() before storing
  // it.
  return params.nonEmpty("sni").value_or(params.valueOr("host", serverHost));
}

std::string str(std::string_view s) {
  return std::string(s);
}

}  // namespace

std::optional<std::string> utlsFingerprint(std::string_view fp) {
  // The core refuses a configuration with a fingerprint it does not know, so a link's other
  // clients' names are read as the nearest the core has.
  static constexpr std::array<std::string_view, 15> kKnown{"chrome",
                                                           "chrome_psk",
                                                           "chrome_psk_shuffle",
                                                           "chrome_padding_psk_shuffle",
                                                           "chrome_pq",
                                                           "chrome_pq_psk",
                                                           "firefox",
                                                           "edge",
                                                           "safari",
                                                           "360",
                                                           "qq",
                                                           "ios",
                                                           "android",
                                                           "random",
                                                           "randomized"};
  const std::string name = text::toLower(fp);
  if (name == "unsafe") {
    return std::nullopt;  // Xray's name for the plain Go TLS handshake, without uTLS
  }
  // Has to be caught before the table lookup, which would turn this name into "chrome" and lose
  // the randomized handshake.
  if (name == "randomizednoalpn") {
    return "randomized";
  }
  // An empty name is not in the table either, so a link without "fp" also gets "chrome".
  return std::ranges::find(kKnown, name) != kKnown.end() ? name : "chrome";
}

std::string vlessFlow(std::string_view flow) {
  // The comparison is exact, case included; every other value, the empty one too, passes through
  // unchanged.
  if (flow == "xtls-rprx-vision-udp443") {
    return "xtls-rprx-vision";
  }
  return str(flow);
}

std::string vmessSecurity(std::string_view scy) {
  static constexpr std::array<std::string_view, 5> kKnown{"auto", "none", "zero", "aes-128-gcm",
                                                          "chacha20-poly1305"};
  const std::string name = text::toLower(scy);
  // The name was lower-cased first, so "AES-128-GCM" is kept as "aes-128-gcm", while an empty or
  // unknown cipher becomes "auto".
  return std::ranges::find(kKnown, name) != kKnown.end() ? name : "auto";
}

Json objectWithCapacity(std::size_t members) {
  Json object = Json::object();
  // The capacity is a hint, not a limit: a member beyond it still goes in, at the cost of a
  // reallocation. Callers pass the largest number of members they may add.
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
}

std::optional<Json> tls(const QueryParams& params, std::string_view serverHost) {
  const std::string security = params.lowerOr("security", "none");
  if (security != "tls" && security != "reality") {
    return std::nullopt;
  }
  // Six covers the fullest case: enabled, server_name, insecure, alpn, utls and reality. Raise it
  // when adding a member.
  Json tls = objectWithCapacity(6);
  tls["enabled"] = true;
  tls["server_name"] = str(hostName(params, serverHost));
  const std::string* allowInsecure = params.find("allowInsecure");
  const std::string* insecure = params.find("insecure");
  // The two spellings are alternatives, and one of them being exactly "1" is enough to turn
  // certificate verification off. "true", an empty value or a missing parameter leaves it on.
  tls["insecure"] = (allowInsecure != nullptr && *allowInsecure == "1") ||
                    (insecure != nullptr && *insecure == "1");
  if (auto alpn = params.nonEmpty("alpn")) {
    Json list = Json::array();
    std::string_view rest = *alpn;
    for (;;) {
      const std::size_t comma = rest.find(',');
      // For "h2,http/1.1" the first pass stores "h2" and the second finds no comma, so substr()
      // takes the whole rest, "http/1.1", and the loop ends after storing it.
      list.push_back(str(rest.substr(0, comma)));
      if (comma == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(comma + 1);
    }
    tls["alpn"] = std::move(list);
  }
  // A missing "fp" comes back as "chrome", so nullopt here means the link asked for "unsafe".
  // Plain TLS then gets no utls member, while REALITY falls back to "chrome" below.
  std::optional<std::string> fingerprint = utlsFingerprint(params.valueOr("fp", ""));
  if (!fingerprint && security == "reality") {
    fingerprint = "chrome";  // the core's REALITY client needs uTLS
  }
  if (fingerprint) {
    tls["utls"] = Json{{"enabled", true}, {"fingerprint", *fingerprint}};
  }
  if (security == "reality") {
    Json reality = objectWithCapacity(3);
    reality["enabled"] = true;
    // Written even when the link has no key; warnings() is what reports that case. The short id,
    // by contrast, is left out when empty.
    reality["public_key"] = str(params.valueOr("pbk", ""));
    if (auto sid = params.nonEmpty("sid")) {
      reality["short_id"] = str(*sid);
    }
    tls["reality"] = std::move(reality);
  }
  return tls;
}

std::optional<Json> transport(const QueryParams& params, std::string_view serverHost) {
  const std::string type = transportType(params);
  Json out = objectWithCapacity(3);
  if (type == "ws") {
    out["type"] = "ws";
    out["path"] = str(params.valueOr("path", "/"));
    // Here "host" wins over "sni", the reverse of server_name in tls(). With sni=a and host=b the
    // TLS name is "a" and the Host header "b"; with only sni=a both are "a".
    out["headers"] = Json{{"Host", str(params.valueOr("host", hostName(params, serverHost)))}};
  } else if (type == "grpc") {
    out["type"] = "grpc";
    out["service_name"] = str(params.valueOr("serviceName", ""));
  } else if (type == "httpupgrade") {
    out["type"] = "httpupgrade";
    out["path"] = str(params.valueOr("path", "/"));
    out["host"] = str(params.valueOr("host", hostName(params, serverHost)));
  } else if (type == "h2" || type == "http") {
    out["type"] = "http";
    out["path"] = str(params.valueOr("path", "/"));
    // No fallback to the server's name here: the member stays absent when the link gives no host.
    // The config builder looks for that absence when it replaces the server with an address.
    if (auto host = params.nonEmpty("host")) {
      out["host"] = Json::array({str(*host)});
    }
  } else {
    return std::nullopt;
  }
  return out;
}

std::string label(std::string_view name, const QueryParams& params,
                  const std::optional<Json>& tls) {
  std::string out(name);
  if (tls) {
    // The kind is read from the built object: tls() adds the "reality" member for REALITY alone.
    out += tls->contains("reality") ? " · REALITY" : " · TLS";
  }
  const std::string type = transportType(params);
  // Only "tcp" is hidden. A "raw" link shows "RAW", and a type that transport() does not build is
  // still shown as the link wrote it, upper-cased.
  if (type != "tcp") {
    out += " · ";
    out += text::toUpper(type);
  }
  return out;
}

std::vector<std::string> warnings(std::string_view protocol, const QueryParams& params) {
  // Must match transport(): the last five are the types it builds, the first three need no
  // transport object. A type added there but not here would work and still be reported as
  // unsupported.
  static constexpr std::array<std::string_view, 8> kCarried{"tcp",  "raw",         "none", "ws",
                                                            "grpc", "httpupgrade", "h2",   "http"};
  std::vector<std::string> out;
  const std::string type = transportType(params);
  bool carried = false;
  for (std::string_view known : kCarried) {
    carried = carried || known == type;
  }
  if (!carried) {
    out.push_back("транспорт «" + type + "» ядро не умеет");
  }
  if (params.lowerOr("security", "none") == "reality" && !params.nonEmpty("pbk")) {
    out.push_back("reality без публичного ключа (pbk)");
  }
  if (protocol == "vless") {
    if (auto encryption = params.nonEmpty("encryption"); encryption && *encryption != "none") {
      out.push_back("шифрование vless «" + str(*encryption) + "» не поддерживается");
    }
  }
  return out;
}

}  // namespace zanvi::outbound
