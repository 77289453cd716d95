#pragma once

// The kill switch's firewall rules as data: the nftables ruleset the Linux service feeds to
// `nft -f -`, and the Windows Filtering Platform filters the Windows service adds. Both are
// made here, from canonical addresses only, so that they are tested on any system and without
// privileges; applying them is internet_block's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_launch/internet_block.h"

namespace zanvi::service {

// The one table of ours; nothing else of the system's firewall is touched.
inline constexpr std::string_view kBlockTable = "zanvivpn";
// The full-tunnel core's interface (sing-box-tun.json) and its own addresses.
inline constexpr std::string_view kTunnelInterface = "zanvivpn-tun";
inline constexpr std::string_view kTunnelAddressV4 = "172.19.0.1";
inline constexpr std::string_view kTunnelAddressV6 = "fdfe:dcba:9876::1";

// The local network when the user allows it: private, link-local and multicast ranges, and the
// broadcast address.
inline const std::vector<std::string_view>& LanRangesV4() {
  static const std::vector<std::string_view> ranges{"10.0.0.0/8",     "172.16.0.0/12",
                                                    "192.168.0.0/16", "169.254.0.0/16",
                                                    "224.0.0.0/4",    "255.255.255.255/32"};
  return ranges;
}
inline const std::vector<std::string_view>& LanRangesV6() {
  static const std::vector<std::string_view> ranges{"fe80::/10", "fc00::/7", "ff00::/8"};
  return ranges;
}

// One transaction that replaces our table (or makes it) with one that drops every packet this
// machine sends or forwards but to loopback, into the tunnel, to the server and, when allowed,
// to the local network. Replacing in one step leaves no gap between an old and a new block.
std::string NftBlockRuleset(const core_launch::BlockExceptions& exceptions);
// One transaction that removes our table if it is there.
std::string NftLiftRuleset();

// A filter of the Windows Filtering Platform, as the Windows side adds it.
struct WfpFilter {
  enum class Layer { connectV4, connectV6, acceptV4, acceptV6 };
  enum class Match { everything, loopback, localAddress, remoteAddress, application };
  Layer layer = Layer::connectV4;
  Match match = Match::everything;
  std::string address;      // for the address matches, without the prefix
  std::uint8_t prefix = 0;  // the address's prefix length
  bool permit = false;
  std::uint8_t weight = 0;  // within our sublayer: permits 15, the block 0

  bool operator==(const WfpFilter&) const = default;
};

// The same block as the nftables ruleset, for each of the four layers where a connection is
// authorised: permits for loopback, the full-tunnel core `tunnelCoreProgram` (what it sends past
// its tunnel: only while it runs), the tunnel's own address (what enters the tunnel), the server
// and the allowed local network, and under them a block of everything.
std::vector<WfpFilter> WfpBlockFilters(const core_launch::BlockExceptions& exceptions,
                                       const std::string& tunnelCoreProgram);

// The most filters a block adds; their keys are fixed (internet_block), so a lift finds
// them all, also those a crashed service left.
inline constexpr std::size_t kMaxWfpFilters = 64;

}  // namespace zanvi::service
