#pragma once

#include <string>
#include <string_view>

namespace zanvi::percent {

// Percent-decoding into UTF-8; a plus sign stays a plus sign. When the whole text
// does not decode (a broken escape or bytes that are not UTF-8), each maximal run of
// "%XX" escapes is decoded on its own if it forms UTF-8 and kept as written if it
// does not; everything else is kept as written.
std::string decode(std::string_view text);

// Form decoding of one query component: "+" reads as a space, then decode().
std::string decodeForm(std::string_view text);

}  // namespace zanvi::percent
