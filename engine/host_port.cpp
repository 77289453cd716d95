/*
 * Builds "host:port" text and takes it apart again, using brackets to keep the colons of an IPv6
 * host away from the one before the port.
 */
#include "engine/host_port.h"

#include <charconv>

namespace zanvi::host_port {

std::string join(std::string_view host, int port) {
  // A host that already starts with a bracket is not wrapped a second time.
  const bool bracketed = host.find(':') != std::string_view::npos && !host.starts_with('[');
  std::string text;
  text.reserve(host.size() + 8);
  if (bracketed) {
    text += '[';
  }
  text += host;
  if (bracketed) {
    text += ']';
  }
  text += ':';
  text += std::to_string(port);
  return text;
}

std::optional<std::pair<std::string, int>> split(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(colon + 1);
  int port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The number has to use up all the text after the last colon, so "443x", "+443" and an empty
  // port are refused, as are 0 and 65536.
  if (error != std::errc() || end != digits.data() + digits.size() || port <= 0 || port > 65535) {
    return std::nullopt;
  }
  std::string_view host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address without brackets: where its port starts is a guess
  }
  return std::pair(std::string(host), port);
}

}  // namespace zanvi::host_port
