#pragma once

// The pieces shared by the share-link schemes: the TLS and transport objects of an
// outbound, the display label and the warnings about what the core cannot honour.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/query_params.h"

namespace zanvi::outbound {

// An empty object with room for its members: the object's storage is a vector of
// pairs with const keys, so growing it copies every member built so far.
nlohmann::ordered_json objectWithCapacity(std::size_t members);

// The core's uTLS fingerprint for a link's "fp" (any case): the core's own names as they are,
// other clients' names as the nearest the core knows ("chrome" when none is near); nullopt for
// Xray's "unsafe", the plain handshake without uTLS.
std::optional<std::string> utlsFingerprint(std::string_view fp);
// The core's VLESS flow for a link's "flow": Xray's "xtls-rprx-vision-udp443" is vision (which
// the core carries UDP to port 443 with too); empty for none.
std::string vlessFlow(std::string_view flow);
// The core's VMess security for a link's "scy": the ciphers the core has, else "auto", which
// lets the client choose one the server takes.
std::string vmessSecurity(std::string_view scy);

// nullopt unless "security" is "tls" or "reality".
std::optional<nlohmann::ordered_json> tls(const QueryParams& params, std::string_view serverHost);
// nullopt for "tcp", "raw", "none" and every type the core cannot carry.
std::optional<nlohmann::ordered_json> transport(const QueryParams& params,
                                                std::string_view serverHost);
// "VLESS · REALITY · GRPC": the name, the TLS kind, the transport unless tcp.
std::string label(std::string_view name, const QueryParams& params,
                  const std::optional<nlohmann::ordered_json>& tls);
std::vector<std::string> warnings(std::string_view protocol, const QueryParams& params);

}  // namespace zanvi::outbound
