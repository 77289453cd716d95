/*
 * Pulls the control API secret and the hop key out of a configuration's JSON, and separately
 * checks whether a text has the form of such a key. Reading does not check the key's form; that is
 * left to callers.
 */
#include "core_launch/core_secrets.h"

#include <nlohmann/json.hpp>

#include "core_launch/core_program.h"

namespace zanvi::core {

CoreSecrets ReadCoreSecrets(std::string_view configText) {
  CoreSecrets secrets;
  // With exceptions off, malformed text yields a discarded value, which is no object, so both
  // secrets stay empty.
  const auto json = nlohmann::json::parse(configText, nullptr, false);
  if (!json.is_object()) {
    return secrets;
  }
  const auto api = json.value("/experimental/clash_api/secret"_json_pointer, nlohmann::json());
  if (api.is_string()) {
    secrets.controlSecret = api.get<std::string>();
  }
  const auto inbounds = json.value("inbounds", nlohmann::json::array());
  for (const auto& inbound : inbounds.is_array() ? inbounds : nlohmann::json::array()) {
    // The null default makes a missing password fail the string test too. The loop goes on after a
    // match, so the last one wins.
    if (inbound.is_object() && inbound.value("tag", "") == kTunnelInboundTag &&
        inbound.value("password", nlohmann::json()).is_string()) {
      secrets.tunnelKey = inbound["password"].get<std::string>();
    }
  }
  return secrets;
}

bool IsTunnelKey(std::string_view key) {
  // 16 bytes: 22 characters of the alphabet and two padding characters.
  if (key.size() != 24 || key.substr(22) != "==") {
    return false;
  }
  for (char c : key.substr(0, 22)) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet) {
      return false;
    }
  }
  // The last character before the padding carries 2 bits; the other 4 must be zero.
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Only A, Q, g and w pass (indexes 0, 16, 32, 48); B, index 1, does not. The loop above ensures
  // that the character is found.
  return (kAlphabet.find(key[21]) & 15) == 0;
}

}  // namespace zanvi::core
