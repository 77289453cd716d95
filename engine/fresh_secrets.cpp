#include "engine/fresh_secrets.h"

#include <random>

#include "engine/base64.h"

namespace zanvi {
namespace {

// std::random_device is the system's source (getrandom on Linux, RtlGenRandom with MSVC), not a
// seeded generator.
std::string randomBytes(std::size_t count) {
  std::random_device source;
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(count, '\0');
  for (char& b : bytes) {
    b = static_cast<char>(byte(source));
  }
  return bytes;
}

std::string hex(const std::string& bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace

core::CoreSecrets freshCoreSecrets() {
  return {hex(randomBytes(32)), base64::encode(randomBytes(16))};
}

}  // namespace zanvi
