#include "engine/base64.h"

#include <array>
#include <cstdint>

#include "engine/text_util.h"
#include "engine/utf8.h"

namespace zanvi::base64 {
namespace {

constexpr signed char kInvalid = -1;

constexpr std::array<signed char, 256> makeTable() {
  std::array<signed char, 256> table{};
  for (auto& v : table) {
    v = kInvalid;
  }
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  }
  return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::optional<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t dataChars = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int value = 0;
      if (j < dataChars) {
        value = kTable[static_cast<unsigned char>(text[i + j])];
        if (value == kInvalid) {
          return std::nullopt;  // also catches "=" before the end
        }
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    if (dataChars < 2) {
      return std::nullopt;  // "x===" carries no whole byte
    }
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (dataChars > 2) {
      out.push_back(static_cast<char>((group >> 8) & 0xFF));
    }
    if (dataChars > 3) {
      out.push_back(static_cast<char>(group & 0xFF));
    }
  }
  return out;
}

std::optional<std::string> decodeText(std::string_view text) {
  text = text::trim(text);
  if (text.empty()) {
    return std::nullopt;
  }
  std::string normalized;
  normalized.reserve(text.size() + 3);
  for (char c : text) {
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (c != '=' && kTable[static_cast<unsigned char>(c)] == kInvalid) {
      return std::nullopt;
    }
    normalized.push_back(c);
  }
  while (normalized.size() % 4 != 0) {
    normalized.push_back('=');
  }
  auto bytes = decode(normalized);
  if (!bytes || !utf8::isValid(*bytes)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace zanvi::base64
