#pragma once

#include "app/core/storage/custom_keys_store.h"
#include "app/core/vpn/vpn_models.h"
#include "engine/key_parser.h"

#include <optional>
#include <utility>

namespace zanvi {

// The catalogue entry of an imported key: host:port as the country, the protocol tag as the
// code, the key's own name (percent-decoded) or the link's name as the city.
VpnServerInfo customServerEntry(const CustomKey& key, const ParsedKey& parsed);

// The host and port an imported key's entry names, read back from its "host:port" (the last
// colon splits: an IPv6 host keeps its own); none for an entry that is not an imported key.
std::optional<std::pair<QString, int>> customEndpoint(const VpnServerInfo& entry);

// "key-" + a 32-bit FNV-1a hash of the link's UTF-8 bytes in lower-case hexadecimal.
QString customKeyId(const QString& link);

}  // namespace zanvi
