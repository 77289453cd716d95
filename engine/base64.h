#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zanvi::base64 {

// Standard base64 with padding.
std::string encode(std::string_view bytes);

// Standard base64 (RFC 4648 alphabet, padded to a multiple of four). Padding is
// accepted only at the very end; nullopt for anything malformed.
std::optional<std::string> decode(std::string_view text);

// The lenient reading used for share links and subscriptions: trimmed, the URL-safe
// alphabet mapped to the standard one, missing padding added, and the bytes required
// to be strict UTF-8 text. nullopt when any of that fails.
std::optional<std::string> decodeText(std::string_view text);

}  // namespace zanvi::base64
