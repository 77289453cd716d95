/*
 * Classifies, trims and folds characters by fixed ASCII ranges, so results do not depend on the C
 * locale and the bytes of multi-byte UTF-8 characters pass through unchanged. trim returns a view
 * into the caller's buffer, which must outlive it, while the case converters return new strings.
 */
#pragma once

// Small ASCII string helpers shared by the engine's parsers.

#include <string>
#include <string_view>

namespace zanvi::text {

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && isSpace(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

inline char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = lowerAscii(c);
  }
  return out;
}

inline std::string toUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = upperAscii(c);
  }
  return out;
}

// Only s is folded, so lowerPrefix must already be lower case: "AB:x" matches "ab:", but no text
// matches "AB:". An empty prefix matches everything.
inline bool startsWithNoCase(std::string_view s, std::string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (lowerAscii(s[i]) != lowerPrefix[i]) {
      return false;
    }
  }
  return true;
}

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool allDigits(std::string_view s) {
  if (s.empty()) {
    return false;
  }
  for (char c : s) {
    if (!isDigit(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace zanvi::text
