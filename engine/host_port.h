#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zanvi::host_port {

// "host:port" as people and programs read it: an IPv6 address in brackets
// ("[2001:db8::1]:10443"), so its own colons do not run into the port's.
std::string join(std::string_view host, int port);

// The host and port of a join() result (brackets taken off an IPv6 address); nothing when
// the port is missing or out of range.
std::optional<std::pair<std::string, int>> split(std::string_view text);

}  // namespace zanvi::host_port
