/*
 * Finds the server that a core configuration's proxy outbound dials, and reduces IP literals to
 * one canonical spelling. The two steps are independent: the server text may be a host name, for
 * which the canonical form is nullopt.
 */
#include "core_launch/internet_block.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#ifdef _MSC_VER
#pragma comment(lib, "ws2_32.lib")
#endif
#else
#include <arpa/inet.h>
#endif

#include <nlohmann/json.hpp>

#include "core_launch/core_program.h"

namespace zanvi::core_launch {

std::string ProxyServerOf(std::string_view configText) {
  const auto json = nlohmann::json::parse(configText, nullptr, false);
  const auto outbounds =
      json.is_object() ? json.value("outbounds", nlohmann::json::array()) : nlohmann::json::array();
  for (const auto& outbound : outbounds.is_array() ? outbounds : nlohmann::json::array()) {
    // The first outbound with the proxy tag and a string server wins; one without such a server is
    // passed over.
    if (outbound.is_object() && outbound.value("tag", "") == core::kProxyTag &&
        outbound.value("server", nlohmann::json()).is_string()) {
      return outbound["server"].get<std::string>();
    }
  }
  return {};
}

std::optional<std::string> CanonicalAddress(std::string_view text) {
  // inet_pton takes no length: only plain characters of an address reach it.
  if (text.empty() || text.size() > 45 ||
      text.find_first_not_of("0123456789abcdefABCDEF.:") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string input(text);
  unsigned char bytes[16];
  char out[64];
  // A colon picks the parser, so "1.2.3" is tried as IPv4 and refused. Printing the parsed bytes
  // back gives the canonical text: "2001:DB8:0::1" becomes "2001:db8::1".
  const int family = IsIpv6(input) ? AF_INET6 : AF_INET;
  if (::inet_pton(family, input.c_str(), bytes) != 1 ||
      ::inet_ntop(family, bytes, out, sizeof out) == nullptr) {
    return std::nullopt;
  }
  return std::string(out);
}

}  // namespace zanvi::core_launch
