/*
 * Pins the firewall rules that a block produces for Linux, as nftables text, and for Windows, as a
 * list of WFP filters. Both are built from the same BlockExceptions: the addresses that stay
 * reachable and whether the local network does. Everything is checked as plain data, so no
 * firewall is touched. The exact texts and filter lists are compared in order, so a changed or
 * moved rule fails here first.
 */
#include "service/block_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zanvi::service {
namespace {

using core_launch::BlockExceptions;

TEST(BlockRules, NftTableReplacesItselfAndLetsOnlyTheExceptionsOut) {
  // The ruleset first names the table and then deletes it. Naming creates it when it is missing,
  // so the delete also works on the first run, and the full table follows. The lift uses the same
  // pair and stops there.
  const std::string ruleset = NftBlockRuleset({{"203.0.113.5", "2001:db8::5"}, false});
  EXPECT_EQ(ruleset,
            "table inet zanvivpn\n"
            "delete table inet zanvivpn\n"
            "table inet zanvivpn {\n"
            "\tchain output {\n"
            "\t\ttype filter hook output priority filter; policy drop;\n"
            "\t\toifname \"lo\" accept\n"
            "\t\tmeta mark 0x00005a56 accept\n"
            "\t\toifname \"zanvivpn-tun\" accept\n"
            "\t\tip daddr { 203.0.113.5 } accept\n"
            "\t\tip6 daddr { 2001:db8::5 } accept\n"
            "\t\treject with icmpx admin-prohibited\n"
            "\t}\n"
            "\tchain forward {\n"
            "\t\ttype filter hook forward priority filter; policy drop;\n"
            "\t\toifname \"zanvivpn-tun\" accept\n"
            "\t\tip daddr { 203.0.113.5 } accept\n"
            "\t\tip6 daddr { 2001:db8::5 } accept\n"
            "\t\tdrop\n"
            "\t}\n"
            "}\n");
  // Lifting when no block is in place works too, since the first line creates the table that the
  // second deletes.
  EXPECT_EQ(NftLiftRuleset(), "table inet zanvivpn\ndelete table inet zanvivpn\n");
}

TEST(BlockRules, TheLocalNetworkPassesOnlyWhenAllowed) {
  const std::string lan =
      "ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, "
      "169.254.0.0/16, 224.0.0.0/4, 255.255.255.255/32 } accept";
  const std::string lan6 = "ip6 daddr { fe80::/10, fc00::/7, ff00::/8 } accept";
  const std::string allowed = NftBlockRuleset({{"198.51.100.7"}, true});
  EXPECT_NE(allowed.find(lan), std::string::npos);
  EXPECT_NE(allowed.find(lan6), std::string::npos);
  // Both chains carry it.
  EXPECT_NE(allowed.find(lan, allowed.find("chain forward")), std::string::npos);
  // The only exception is an IPv4 address, so without the local network no IPv6 address rule may
  // remain. An empty set would not be valid nftables syntax.
  const std::string closed = NftBlockRuleset({{"198.51.100.7"}, false});
  EXPECT_EQ(closed.find("10.0.0.0/8"), std::string::npos);
  EXPECT_EQ(closed.find("fe80::"), std::string::npos);
  // No address of one family: no rule of it.
  EXPECT_EQ(closed.find("ip6 daddr"), std::string::npos);
}

TEST(BlockRules, WfpFiltersMatchTheNftablesBlockOnEveryLayer) {
  using Layer = WfpFilter::Layer;
  using Match = WfpFilter::Match;
  const std::string core = "C:\\Program Files\\Zanvi VPN\\sing-box.exe";
  const auto filters = WfpBlockFilters({{"203.0.113.5", "2001:db8::5"}, false}, core);
  // Each layer must hold the complete list by itself, with addresses of its own family. A prefix
  // of 32 or 128 covers exactly one address.
  for (const Layer layer : {Layer::connectV4, Layer::acceptV4, Layer::connectV6, Layer::acceptV6}) {
    const bool v6 = layer == Layer::connectV6 || layer == Layer::acceptV6;
    std::vector<WfpFilter> mine;
    std::copy_if(filters.begin(), filters.end(), std::back_inserter(mine),
                 [layer](const WfpFilter& f) { return f.layer == layer; });
    // The comparison includes the order: four permits carrying 15, then the block on everything
    // carrying 0.
    const std::vector<WfpFilter> expected{
        {layer, Match::loopback, "", 0, true, 15},
        {layer, Match::application, core, 0, true, 15},
        {layer, Match::localAddress, v6 ? "fdfe:dcba:9876::1" : "172.19.0.1",
         static_cast<std::uint8_t>(v6 ? 128 : 32), true, 15},
        {layer, Match::remoteAddress, v6 ? "2001:db8::5" : "203.0.113.5",
         static_cast<std::uint8_t>(v6 ? 128 : 32), true, 15},
        {layer, Match::everything, "", 0, false, 0},
    };
    EXPECT_EQ(mine, expected);
  }
}

TEST(BlockRules, WfpLocalNetworkAndTheMostFiltersABlockCanAdd) {
  // Four addresses together with the local network make the long list that is held against
  // kMaxWfpFilters.
  BlockExceptions most{{"203.0.113.1", "203.0.113.2", "203.0.113.3", "203.0.113.4"}, true};
  const auto filters = WfpBlockFilters(most, "sing-box.exe");
  EXPECT_LE(filters.size(), kMaxWfpFilters) << "a lift would miss filters past the fixed keys";
  // Accepts permitting filters on the remote address only, so a blocking or local address filter
  // with the same numbers does not count.
  const auto has = [&filters](WfpFilter::Layer layer, std::string_view address,
                              std::uint8_t prefix) {
    return std::any_of(filters.begin(), filters.end(), [&](const WfpFilter& f) {
      return f.layer == layer && f.match == WfpFilter::Match::remoteAddress && f.permit &&
             f.address == address && f.prefix == prefix;
    });
  };
  EXPECT_TRUE(has(WfpFilter::Layer::connectV4, "192.168.0.0", 16));
  EXPECT_TRUE(has(WfpFilter::Layer::acceptV4, "255.255.255.255", 32));
  EXPECT_TRUE(has(WfpFilter::Layer::connectV6, "fe80::", 10));
  // An IPv4 exception must not appear on an IPv6 layer.
  EXPECT_FALSE(has(WfpFilter::Layer::connectV6, "203.0.113.1", 32));
  // The same exceptions with the local network switched off, so only that setting can explain the
  // difference.
  most.allowLan = false;
  const auto closed = WfpBlockFilters(most, "sing-box.exe");
  EXPECT_FALSE(std::any_of(closed.begin(), closed.end(),
                           [](const WfpFilter& f) { return f.address == "10.0.0.0"; }));
}

}  // namespace
}  // namespace zanvi::service
