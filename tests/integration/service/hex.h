#pragma once

#include <cstdio>
#include <string>

namespace zanvi::test {

// Pipe messages cross the test client's line-based stdin/stdout as hex, so
// line feeds and UTF-8 pass untouched.
inline std::string toHex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (const unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  return hex;
}

inline std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace zanvi::test
