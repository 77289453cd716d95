/*
 * Builds the table of cases, each pairing a client's share link with the server inbound that must
 * accept it, so the port, credentials, transport and TLS have to agree on both sides. One counter
 * numbers the ports in the order the rows are added: VLESS, REALITY, VMess, Trojan, then
 * Shadowsocks. Rows start with an inbound in sing-box form, and those that Xray answers get one in
 * Xray's form instead. The order matters near the top, because the REALITY row points at the port
 * of the second VLESS row.
 */
#include "protocol_cases.h"

#include "engine/base64.h"

namespace zanvi::realcore {
namespace {

using Json = nlohmann::json;

// A REALITY key pair made for the rig (X25519, base64url without padding).
constexpr const char* kRealityPrivate = "cI-EXD6xbAJyuW7tFvK5mMZgF94Dk9qIL1HMLsafXmg";
// The public half goes into the link and the private half into the server's inbound, so the two
// must be replaced together.
constexpr const char* kRealityPublic = "5JfAz0lsHKyyo7LC2w2vdH6Yb58NSu4nXzWxlniDGww";
constexpr const char* kRealityShortId = "0123abcd";
// A 2022 method takes a key of the cipher's size, base64: 16 bytes for AES-128.
constexpr const char* kSs2022Key = "cmlnLXNzMjAyMi1rZXkxNg==";
// The 20 rows take 10001 to 10020. REALITY's target is computed from this value too, so moving the
// base keeps the two in step.
constexpr int kFirstPort = 10001;

// The TLS block in sing-box form. It carries paths, not contents, so the server process must be
// able to read both files.
Json serverTls(const RigServer& server) {
  return Json{{"enabled", true},
              {"server_name", server.host},
              {"certificate_path", server.certificatePath},
              {"key_path", server.keyPath}};
}

// Base inbound in sing-box form; callers add TLS and transport afterwards. Null users leave the
// key out altogether, as for Shadowsocks, whose method and password sit directly on the inbound.
Json inbound(const RigServer& server, const std::string& type, int port, Json users) {
  Json in{{"type", type},
          {"tag", "in-" + std::to_string(port)},
          {"listen", server.listen},
          {"listen_port", port}};
  if (!users.is_null()) {
    in["users"] = std::move(users);
  }
  return in;
}

// Xray's form of a vless inbound: `stream` is its transport and security.
Json xrayVlessInbound(int port, const RigServer& server, const std::string& flow, Json stream) {
  // The flow is set only when there is one, so the HTTP upgrade rows get a client with just an id.
  Json client{{"id", kRigUuid}};
  if (!flow.empty()) {
    client["flow"] = flow;
  }
  return Json{{"tag", "in-" + std::to_string(port)},
              {"listen", server.listen},
              {"port", port},
              {"protocol", "vless"},
              {"settings", Json{{"clients", Json::array({client})}, {"decryption", "none"}}},
              {"streamSettings", std::move(stream)}};
}

// The same certificate and key as serverTls, under Xray's key names and as a list of certificates.
Json xrayTls(const RigServer& server) {
  return Json{{"serverName", server.host},
              {"certificates", Json::array({Json{{"certificateFile", server.certificatePath},
                                                 {"keyFile", server.keyPath}}})}};
}

// A VMess link is a JSON object in base64, not a URL with a query. The port and aid are written as
// strings here, while the inbound holds them as numbers. An empty path leaves out both path and
// host, which only the WebSocket rows need.
std::string vmessLink(const RigServer& server, int port, const std::string& name,
                      const std::string& net, bool tls, const std::string& path) {
  Json m{{"v", "2"},
         {"ps", name},
         {"add", server.host},
         {"port", std::to_string(port)},
         {"id", kRigUuid},
         {"aid", "0"},
         {"scy", "auto"},
         {"net", net},
         {"tls", tls ? "tls" : ""}};
  if (!path.empty()) {
    m["path"] = path;
    m["host"] = server.host;
  }
  return "vmess://" + base64::encode(m.dump());
}

// Only the method and password, joined by a colon, are encoded; host, port and name stay readable.
std::string ssLink(const RigServer& server, int port, const std::string& method,
                   const std::string& password, const std::string& name) {
  return "ss://" + base64::encode(method + ":" + password) + "@" + server.host + ":" +
         std::to_string(port) + "#" + name;
}

}  // namespace

std::vector<ProtocolCase> protocolCases(const RigServer& server) {
  std::vector<ProtocolCase> cases;
  int port = kFirstPort;
  const std::string at = std::string("@") + server.host + ":";
  const std::string tlsQuery = "security=tls&sni=" + server.host;
  // These lists go into the sing-box inbounds as they are, and visionUser also serves below to
  // recognise the vision row.
  const Json vlessUser = Json::array({Json{{"uuid", kRigUuid}}});
  const Json visionUser = Json::array({Json{{"uuid", kRigUuid}, {"flow", "xtls-rprx-vision"}}});
  const Json trojanUser = Json::array({Json{{"password", kRigPassword}}});

  // name, link query (after '?'), inbound users, tls, transport
  struct VlessRow {
    const char* name;
    std::string query;
    Json users;
    bool tls;
    Json transport;
  };
  // Paths are percent-encoded in the link and plain in the inbound: %2Fws must match /ws. A
  // nullptr transport becomes a JSON null, meaning plain TCP. The link types h2 and http both pair
  // with the server transport named http.
  const std::vector<VlessRow> vless = {
      {"vless_tcp", "type=tcp&security=none", vlessUser, false, nullptr},
      {"vless_tcp_tls", "type=tcp&" + tlsQuery, vlessUser, true, nullptr},
      {"vless_tcp_tls_vision", "type=tcp&flow=xtls-rprx-vision&" + tlsQuery, visionUser, true,
       nullptr},
      {"vless_ws", "type=ws&path=%2Fws&security=none", vlessUser, false,
       Json{{"type", "ws"}, {"path", "/ws"}}},
      {"vless_ws_tls", "type=ws&path=%2Fws&" + tlsQuery, vlessUser, true,
       Json{{"type", "ws"}, {"path", "/ws"}}},
      {"vless_grpc_tls", "type=grpc&serviceName=tun&" + tlsQuery, vlessUser, true,
       Json{{"type", "grpc"}, {"service_name", "tun"}}},
      {"vless_httpupgrade", "type=httpupgrade&path=%2Fup&security=none", vlessUser, false,
       Json{{"type", "httpupgrade"}, {"path", "/up"}}},
      {"vless_httpupgrade_tls", "type=httpupgrade&path=%2Fup&" + tlsQuery, vlessUser, true,
       Json{{"type", "httpupgrade"}, {"path", "/up"}}},
      {"vless_h2_tls", "type=h2&path=%2Fh2&" + tlsQuery, vlessUser, true,
       Json{{"type", "http"}, {"path", "/h2"}}},
      {"vless_http_tls", "type=http&path=%2Fh2&" + tlsQuery, vlessUser, true,
       Json{{"type", "http"}, {"path", "/h2"}}},
  };
  for (const VlessRow& row : vless) {
    // The link and the inbound take the same port value, which moves on only after the row is
    // stored.
    ProtocolCase c{row.name, port,
                   "vless://" + std::string(kRigUuid) + at + std::to_string(port) + "?" +
                       row.query + "#" + row.name,
                   inbound(server, "vless", port, row.users)};
    if (row.tls) {
      c.inbound["tls"] = serverTls(server);
    }
    if (!row.transport.is_null()) {
      c.inbound["transport"] = row.transport;
    }
    // Compared by value, so this picks the row whose user carries the flow. The whole inbound is
    // replaced, including the TLS block just added, because Xray reads a different format.
    if (row.users == visionUser) {
      Json stream{{"network", "tcp"}, {"security", "tls"}, {"tlsSettings", xrayTls(server)}};
      c.server = ServerProgram::xray;
      c.inbound = xrayVlessInbound(port, server, "xtls-rprx-vision", std::move(stream));
    }
    // The null test must come first: indexing a const JSON null by key throws, and the plain TCP
    // rows have no transport.
    if (!row.transport.is_null() && row.transport["type"] == "httpupgrade") {
      Json stream{{"network", "httpupgrade"},
                  {"httpupgradeSettings", Json{{"path", row.transport["path"]}}}};
      if (row.tls) {
        stream["security"] = "tls";
        stream["tlsSettings"] = xrayTls(server);
      }
      c.server = ServerProgram::xray;
      c.inbound = xrayVlessInbound(port, server, "", std::move(stream));
    }
    cases.push_back(std::move(c));
    ++port;
  }

  // REALITY with the vision flow: the handshake target is the rig's own TLS inbound above.
  {
    // The target is kFirstPort + 1 = 10002, the port of vless_tcp_tls, which presents a
    // certificate for the same host name. Putting a row before that one, or moving it, would send
    // the handshake to another inbound. This case itself gets 10011, after the ten VLESS rows.
    ProtocolCase c{
        "vless_reality_vision", port,
        "vless://" + std::string(kRigUuid) + at + std::to_string(port) +
            "?type=tcp&security=reality&flow=xtls-rprx-vision&fp=chrome&sni=" + server.host +
            "&pbk=" + kRealityPublic + "&sid=" + kRealityShortId + "#vless_reality_vision",
        xrayVlessInbound(
            port, server, "xtls-rprx-vision",
            Json{{"network", "tcp"},
                 {"security", "reality"},
                 {"realitySettings", Json{{"target", std::string(server.listen) + ":" +
                                                         std::to_string(kFirstPort + 1)},
                                          {"serverNames", Json::array({server.host})},
                                          {"privateKey", kRealityPrivate},
                                          {"shortIds", Json::array({kRealityShortId})}}}})};
    c.server = ServerProgram::xray;
    cases.push_back(std::move(c));
    ++port;
  }

  struct VmessRow {
    const char* name;
    const char* net;
    bool tls;
    const char* path;
    Json transport;
  };
  // The path appears twice in a WebSocket row, once for the link and once for the server's
  // transport, and the two must be equal.
  const std::vector<VmessRow> vmess = {
      {"vmess_tcp", "tcp", false, "", nullptr},
      {"vmess_tcp_tls", "tcp", true, "", nullptr},
      {"vmess_ws", "ws", false, "/vm", Json{{"type", "ws"}, {"path", "/vm"}}},
      {"vmess_ws_tls", "ws", true, "/vm", Json{{"type", "ws"}, {"path", "/vm"}}},
  };
  for (const VmessRow& row : vmess) {
    // The alterId of 0 matches the aid of "0" in the link.
    ProtocolCase c{
        row.name, port, vmessLink(server, port, row.name, row.net, row.tls, row.path),
        inbound(server, "vmess", port, Json::array({Json{{"uuid", kRigUuid}, {"alterId", 0}}}))};
    if (row.tls) {
      c.inbound["tls"] = serverTls(server);
    }
    if (!row.transport.is_null()) {
      c.inbound["transport"] = row.transport;
    }
    cases.push_back(std::move(c));
    ++port;
  }

  // Trojan: TLS unless the link says otherwise.
  const std::string trojanAt = "trojan://" + std::string(kRigPassword) + at;
  {
    // This link names no security, so it covers the default: the server expects TLS although the
    // link gives only the server name.
    ProtocolCase c{"trojan_tls", port,
                   trojanAt + std::to_string(port) + "?sni=" + server.host + "#trojan_tls",
                   inbound(server, "trojan", port, trojanUser)};
    c.inbound["tls"] = serverTls(server);
    cases.push_back(std::move(c));
    ++port;
  }
  {
    // Here the link asks for TLS explicitly, and its encoded path %2Ftj matches the inbound's /tj.
    ProtocolCase c{
        "trojan_ws_tls", port,
        trojanAt + std::to_string(port) + "?type=ws&path=%2Ftj&" + tlsQuery + "#trojan_ws_tls",
        inbound(server, "trojan", port, trojanUser)};
    c.inbound["tls"] = serverTls(server);
    c.inbound["transport"] = Json{{"type", "ws"}, {"path", "/tj"}};
    cases.push_back(std::move(c));
    ++port;
  }

  struct SsRow {
    const char* name;
    const char* method;
    const char* password;
  };
  // Each row's method and password go unchanged to both sides. The 2022 method needs a key of
  // fixed size, so it cannot share the rig's ordinary password.
  for (const SsRow& row :
       {SsRow{"ss_aes_128_gcm", "aes-128-gcm", kRigPassword},
        SsRow{"ss_chacha20_poly1305", "chacha20-ietf-poly1305", kRigPassword},
        SsRow{"ss_2022_blake3_aes_128_gcm", "2022-blake3-aes-128-gcm", kSs2022Key}}) {
    ProtocolCase c{row.name, port, ssLink(server, port, row.method, row.password, row.name),
                   inbound(server, "shadowsocks", port, nullptr)};
    c.inbound["method"] = row.method;
    c.inbound["password"] = row.password;
    cases.push_back(std::move(c));
    ++port;
  }
  return cases;
}

}  // namespace zanvi::realcore
