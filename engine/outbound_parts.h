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
