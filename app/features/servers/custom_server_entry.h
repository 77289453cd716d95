#pragma once

#include "app/core/storage/custom_keys_store.h"
#include "app/core/vpn/vpn_models.h"
#include "engine/key_parser.h"

namespace zanvi {

// The catalogue entry of an imported key: host:port as the country, the protocol tag as the
// code, the key's own name (percent-decoded) or the link's name as the city.
VpnServerInfo customServerEntry(const CustomKey& key, const ParsedKey& parsed);

// "key-" + a 32-bit FNV-1a hash of the link's UTF-8 bytes in lower-case hexadecimal.
QString customKeyId(const QString& link);

}  // namespace zanvi
