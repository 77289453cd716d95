#pragma once

#include <string>
#include <string_view>

namespace zanvi::core {

// The per-configuration secrets of the proxy core: its control API answers only requests that
// carry `controlSecret` as a bearer token, and in full-tunnel mode the TUN core's hop into it
// is a shadowsocks 2022 inbound keyed with `tunnelKey` (base64 of 16 bytes). The engine makes
// them fresh for every configuration; the host reads them back from the text it is given.
struct CoreSecrets {
  std::string controlSecret;
  std::string tunnelKey;
};

// The secrets of a configuration text; empty members for what it lacks or cannot be parsed.
CoreSecrets ReadCoreSecrets(std::string_view configText);

// Whether `key` has the form of a hop key: base64 of exactly 16 bytes.
bool IsTunnelKey(std::string_view key);

}  // namespace zanvi::core
