/*
 * Turns the kill switch's exceptions into firewall rules, as nftables text or as a list of Windows
 * filters, and applies nothing itself. Both forms read the same exceptions and end by refusing
 * whatever no accept matched. The nftables side wraps the output of chainRules() in a table, once
 * for sent and once for forwarded packets; the Windows side repeats its filters for each layer. No
 * state is kept between calls.
 */
#include "service/block_rules.h"

#include <cstdio>

#include "core_launch/tun_config.h"

namespace zanvi::service {

namespace {

using core_launch::BlockExceptions;
using core_launch::IsIpv6;

std::string joined(const std::vector<std::string_view>& items) {
  std::string text;
  for (const std::string_view item : items) {
    // Empty text means the first item, so two items give "a, b" without a leading comma.
    text += text.empty() ? "" : ", ";
    text += item;
  }
  return text;
}

// The accepts of one chain; `output` adds loopback, which forwarded packets never use.
std::string chainRules(const BlockExceptions& exceptions, bool output) {
  std::string rules;
  const auto rule = [&rules](const std::string& text) { rules += "\t\t" + text + "\n"; };
  if (output) {
    rule("oifname \"lo\" accept");
    // What the tunnel core itself sends past its tunnel: only while it runs.
    char mark[16];
    std::snprintf(mark, sizeof mark, "0x%08x", core_launch::kTunnelDirectMark);
    rule(std::string("meta mark ") + mark + " accept");
  }
  rule("oifname \"" + std::string(kTunnelInterface) + "\" accept");
  std::vector<std::string_view> v4;
  std::vector<std::string_view> v6;
  for (const std::string& address : exceptions.serverAddresses) {
    (IsIpv6(address) ? v6 : v4).push_back(address);
  }
  // nft refuses an empty set, so a family without servers must get no rule.
  if (!v4.empty()) {
    rule("ip daddr { " + joined(v4) + " } accept");
  }
  if (!v6.empty()) {
    rule("ip6 daddr { " + joined(v6) + " } accept");
  }
  if (exceptions.allowLan) {
    rule("ip daddr { " + joined(LanRangesV4()) + " } accept");
    rule("ip6 daddr { " + joined(LanRangesV6()) + " } accept");
  }
  // A local program learns at once that it cannot send, rather than waiting for a time-out;
  // the answer never leaves the machine.
  rule(output ? "reject with icmpx admin-prohibited" : "drop");
  return rules;
}

std::string tableHeader() {
  return "table inet " + std::string(kBlockTable);
}

}  // namespace

std::string NftBlockRuleset(const BlockExceptions& exceptions) {
  const std::string table = tableHeader();
  // Naming the table first makes it exist, so the delete works on the first block too. The delete
  // is needed because nft adds to an existing chain: without it the accepts of an earlier block
  // would stay.
  return table + "\n" + "delete " + table + "\n" + table + " {\n" +
         "\tchain output {\n\t\ttype filter hook output priority filter; policy drop;\n" +
         chainRules(exceptions, true) + "\t}\n" +
         "\tchain forward {\n\t\ttype filter hook forward priority filter; policy drop;\n" +
         chainRules(exceptions, false) + "\t}\n}\n";
}

std::string NftLiftRuleset() {
  // Made first so that the delete never fails for a table that is not there.
  return tableHeader() + "\ndelete " + tableHeader() + "\n";
}

std::vector<WfpFilter> WfpBlockFilters(const BlockExceptions& exceptions,
                                       const std::string& tunnelCoreProgram) {
  using Layer = WfpFilter::Layer;
  using Match = WfpFilter::Match;
  // Within a sublayer the heavier filter is tried first, so a permit at 15 wins over the block at
  // 0.
  constexpr std::uint8_t kPermit = 15;
  std::vector<WfpFilter> filters;
  for (const Layer layer : {Layer::connectV4, Layer::acceptV4, Layer::connectV6, Layer::acceptV6}) {
    const bool v6 = layer == Layer::connectV6 || layer == Layer::acceptV6;
    const auto permit = [&](Match match, std::string_view address, std::uint8_t prefix) {
      filters.push_back({layer, match, std::string(address), prefix, true, kPermit});
    };
    permit(Match::loopback, "", 0);
    permit(Match::application, tunnelCoreProgram, 0);
    permit(Match::localAddress, v6 ? kTunnelAddressV6 : kTunnelAddressV4, v6 ? 128 : 32);
    for (const std::string& address : exceptions.serverAddresses) {
      if (IsIpv6(address) == v6) {
        permit(Match::remoteAddress, address, v6 ? 128 : 32);
      }
    }
    if (exceptions.allowLan) {
      for (const std::string_view range : v6 ? LanRangesV6() : LanRangesV4()) {
        const auto slash = range.find('/');
        permit(Match::remoteAddress, range.substr(0, slash),
               static_cast<std::uint8_t>(std::stoi(std::string(range.substr(slash + 1)))));
      }
    }
    // With one IPv4 server and the local network allowed, a v4 layer gets 11 filters and a v6
    // layer 7, so 36 in all. Each further server adds two; the sum counts towards kMaxWfpFilters.
    filters.push_back({layer, Match::everything, "", 0, false, 0});
  }
  return filters;
}

}  // namespace zanvi::service
