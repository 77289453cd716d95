#pragma once

// What the full-tunnel kill switch lets through while it blocks the internet: the VPN server's
// own addresses (for the reconnect) and, when the user allows it, the local network. Loopback
// and the tunnel's own interface always pass. The host sends these with its start request; the
// service turns them into the system firewall's rules. Addresses are kept only in the canonical
// text of an IP literal, so no text from outside ever reaches a firewall rule.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanvi::core_launch {

// Enough for a server's IPv4 and IPv6 addresses with room to spare; a request must fit the
// service's 255 bytes.
inline constexpr std::size_t kMaxBlockServerAddresses = 4;

struct BlockExceptions {
  std::vector<std::string> serverAddresses;  // canonical IPv4 or IPv6 literals, no prefix
  bool allowLan = false;

  bool operator==(const BlockExceptions&) const = default;
};

// The canonical form of an IPv4 or IPv6 address literal (no brackets, no zone, no prefix);
// nullopt for anything else.
std::optional<std::string> CanonicalAddress(std::string_view text);

// The server the proxy outbound of the core configuration `configText` dials, as the text
// gives it (an address or a host name); empty when there is none.
std::string ProxyServerOf(std::string_view configText);

// Whether `address` (canonical) is IPv6.
inline bool IsIpv6(std::string_view address) {
  return address.find(':') != std::string_view::npos;
}

}  // namespace zanvi::core_launch
