/*
 * Converts between bytes and base64 text, using one alphabet string and two lookup tables built
 * from it at compile time. Both decoders end in decodePadded, which is told how many "=" to
 * imagine after the text and which table to read. The strict path adds none and uses the standard
 * table; the lenient path trims, completes the last group, takes both alphabets and then insists
 * on UTF-8.
 */
#include "engine/base64.h"

#include <array>
#include <cstdint>

#include "engine/text_util.h"
#include "engine/utf8.h"

namespace zanvi::base64 {
namespace {

using Table = std::array<signed char, 256>;
constexpr signed char kInvalid = -1;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet, "=" included, keep -1, so a decoder can tell them by the sign alone.
constexpr Table makeTable(bool urlSafe) {
  Table table{};
  for (auto& v : table) {
    v = kInvalid;
  }
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  }
  if (urlSafe) {
    table['-'] = 62;
    table['_'] = 63;
  }
  return table;
}

constexpr Table kStandard = makeTable(false);
constexpr Table kEitherAlphabet = makeTable(true);

// Decodes text followed by extraPadding "=" characters. "=" counts only as padding
// in the last group; the table rejects it anywhere else.
std::optional<std::string> decodePadded(std::string_view text, std::size_t extraPadding,
                                        const Table& table) {
  const std::size_t total = text.size() + extraPadding;
  if (total % 4 != 0) {
    return std::nullopt;
  }
  if (total == 0) {
    return std::string();
  }
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '='; };
  // "QQ==" has two padding characters, so its four characters give 4 / 4 * 3 - 2 = 1 byte.
  const std::size_t padding = at(total - 1) != '=' ? 0 : at(total - 2) == '=' ? 2 : 1;
  std::string out(total / 4 * 3 - padding, '\0');
  char* o = out.data();
  // Every group but the last lies wholly inside text (extraPadding < 4).
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const auto* fullEnd = s + (total - 4);
  for (; s < fullEnd; s += 4, o += 3) {
    const int a = table[s[0]], b = table[s[1]], c = table[s[2]], d = table[s[3]];
    // One -1 among the four makes the whole OR negative, so a single test covers the group.
    if ((a | b | c | d) < 0) {
      return std::nullopt;
    }
    const auto v = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
    o[0] = static_cast<char>(v >> 16);
    o[1] = static_cast<char>(v >> 8);
    o[2] = static_cast<char>(v);
  }
  std::uint32_t v = 0;
  const std::size_t last = total - 4;
  // Padding positions shift in zero bits, so the byte shifts after the loop are the same for one,
  // two or three output bytes.
  for (std::size_t j = 0; j < 4; ++j) {
    int value = 0;
    if (j < 4 - padding) {
      value = table[static_cast<unsigned char>(at(last + j))];
      if (value < 0) {
        return std::nullopt;
      }
    }
    v = (v << 6) | static_cast<std::uint32_t>(value);
  }
  for (std::size_t j = 0; j < 3 - padding; ++j) {
    o[j] = static_cast<char>(v >> (16 - 8 * j));
  }
  return out;
}

}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    // At most 12 bits wait here; older ones that shift out of the top of buffer have already been
    // written.
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 63];
    }
  }
  if (bits > 0) {
    out += kAlphabet[(buffer << (6 - bits)) & 63];
  }
  while (out.size() % 4 != 0) {
    out += '=';
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  return decodePadded(text, 0, kStandard);
}

std::optional<std::string> decodeText(std::string_view text) {
  text = text::trim(text);
  if (text.empty()) {
    return std::nullopt;
  }
  // Six characters get two "=". Five would need three, and the third lands where decodePadded
  // expects a real character, so that length is refused.
  auto bytes = decodePadded(text, (4 - text.size() % 4) % 4, kEitherAlphabet);
  if (!bytes || !utf8::isValid(*bytes)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace zanvi::base64
