/*
 * Assembles the core's whole configuration from a share link, a routing rule and the secrets.
 * buildMap() first gets the proxy outbound from the parsed link, then adds DNS, inbounds,
 * outbounds, route and control interface, and build() prints the result. The sections refer to
 * each other by tag, so a tag changed in one place has to change wherever it is named. The routing
 * mode decides the rules, the default outbound and whether rule sets are included; a non-empty
 * server address switches on the full-tunnel parts.
 */
#include "engine/singbox_config_builder.h"

#include "core_launch/core_program.h"
#include "engine/key_parser.h"
#include "engine/rule_sets.h"

namespace zanvi::SingBoxConfigBuilder {
namespace {

using Json = nlohmann::ordered_json;

Json proxyOutbound(const std::optional<std::string>& serverAddress, std::string_view link) {
  Json proxy = KeyParser::parse(link).outboundWithTag();
  // The core resolves the server's own name directly, never through the tunnel.
  proxy["domain_resolver"] = "local";
  // Nothing to replace when there is no address or the link already names that very address.
  if (!serverAddress || serverAddress->empty() || proxy["server"] == *serverAddress) {
    return proxy;
  }
  // Saved before the overwrite, because the Host fix below still needs the original name.
  Json oldServer = std::move(proxy["server"]);
  proxy["server"] = *serverAddress;
  // An HTTP transport would otherwise send the bare address as its Host.
  auto transport = proxy.find("transport");
  // Only the "http" transport is looked at, and only without a host of its own, so a host taken
  // from the link is never overwritten.
  if (oldServer.is_string() && transport != proxy.end() && transport->is_object() &&
      transport->value("type", "") == "http" && !transport->contains("host")) {
    (*transport)["host"] = Json::array({std::move(oldServer)});
  }
  return proxy;
}

Json routeRule(const char* key, Json value, std::string_view outbound) {
  Json out = Json::object();
  out[key] = std::move(value);
  out["outbound"] = outbound;
  return out;
}

Json ruleSetRule(bool geoip) {
  Json tags = Json::array();
  for (const RuleSet& set : RuleSets::all()) {
    // True picks the "geoip" sets, false all the others. With the present list, false gives one
    // tag and true gives two.
    if ((set.kind == "geoip") == geoip) {
      tags.push_back(set.tag());
    }
  }
  // Null tells routeRules() to add nothing, so no rule with an empty tag list is written.
  return tags.empty() ? Json() : routeRule("rule_set", std::move(tags), core::kProxyTag);
}

Json routeRules(const DomainRoutingRule& routing) {
  Json rules = Json::array();
  // Order matters, as the core tries rules from the top. Sniffing comes first because the DNS rule
  // needs the detected protocol, and the domain rules can use a sniffed name when a connection
  // carries only an address.
  rules.push_back(Json{{"action", "sniff"}});
  rules.push_back(Json{{"protocol", "dns"}, {"action", "hijack-dns"}});
  // Stands before the domain and rule-set rules, so private addresses go direct in every mode.
  rules.push_back(Json{{"ip_is_private", true}, {"outbound", core::kDirectTag}});
  const bool hasDomains = !routing.domains.empty();
  switch (routing.mode) {
    case DomainRoutingMode::allTraffic:
      break;
    case DomainRoutingMode::onlySelected:
    case DomainRoutingMode::onlyBlocked:
      // With no domains there is no rule, and the route's "final" decides: for onlySelected that
      // means everything goes direct.
      if (hasDomains) {
        rules.push_back(routeRule("domain_suffix", routing.domains, core::kProxyTag));
      }
      break;
    case DomainRoutingMode::excludeSelected:
      if (hasDomains) {
        rules.push_back(routeRule("domain_suffix", routing.domains, core::kDirectTag));
      }
      break;
  }
  if (routing.mode == DomainRoutingMode::onlyBlocked) {
    // The sets follow the user's own domains, with the domain lists before the address lists.
    for (bool geoip : {false, true}) {
      if (Json setRule = ruleSetRule(geoip); !setRule.is_null()) {
        rules.push_back(std::move(setRule));
      }
    }
  }
  return rules;
}

}  // namespace

Json buildMap(const DomainRoutingRule& rule, const std::optional<std::string>& serverAddress,
              std::string_view link, std::string_view ruleSetBase,
              const core::CoreSecrets& secrets) {
  // Done first because parsing the link may throw, which ends the call before anything else is
  // built.
  Json proxy = proxyOutbound(serverAddress, link);
  const bool useRuleSets = rule.mode == DomainRoutingMode::onlyBlocked;
  const bool proxyByDefault =
      rule.mode == DomainRoutingMode::allTraffic || rule.mode == DomainRoutingMode::excludeSelected;

  Json config = Json::object();
  config["log"] = Json{{"level", "warn"}, {"timestamp", true}};

  Json dns = Json::object();
  // The remote resolver is reached through the outbound tagged "proxy", the tag outboundWithTag()
  // gives. The local one serves the server's own name, since a lookup through the tunnel would
  // need the tunnel to be up already.
  dns["servers"] = Json::array({
      Json{{"type", "https"}, {"tag", "remote"}, {"server", "1.1.1.1"}, {"detour", "proxy"}},
      Json{{"type", "local"}, {"tag", "local"}},
  });
  dns["final"] = "remote";
  dns["strategy"] = "ipv4_only";
  config["dns"] = std::move(dns);

  Json inbound = Json::object();
  inbound["type"] = "mixed";
  inbound["tag"] = core::kMixedInboundTag;
  inbound["listen"] = core::kLoopback;
  inbound["listen_port"] = core::kMixedPort;
  config["inbounds"] = Json::array({std::move(inbound)});
  // Without a server address the mixed inbound is the only one, and secrets.tunnelKey goes unused.
  if (serverAddress && !serverAddress->empty()) {
    // Full-tunnel mode: the TUN core's own way in, keyed both ways, so that no other program
    // can use it and a listener that took its port learns nothing from the TUN core.
    Json hop = Json::object();
    hop["type"] = "shadowsocks";
    hop["tag"] = core::kTunnelInboundTag;
    hop["listen"] = core::kLoopback;
    hop["listen_port"] = core::kTunnelHopPort;
    hop["method"] = core::kTunnelHopMethod;
    hop["password"] = secrets.tunnelKey;
    config["inbounds"].push_back(std::move(hop));
  }

  config["outbounds"] =
      Json::array({std::move(proxy), Json{{"type", "direct"}, {"tag", core::kDirectTag}}});

  Json route = Json::object();
  route["auto_detect_interface"] = true;
  route["default_domain_resolver"] = "local";
  // Takes whatever no rule matched. allTraffic and excludeSelected end in the proxy, so their
  // rules only carve out direct traffic; onlySelected and onlyBlocked end in direct, so theirs
  // pick what is tunnelled.
  route["final"] = proxyByDefault ? core::kProxyTag : core::kDirectTag;
  route["rules"] = routeRules(rule);
  // Defined only in onlyBlocked mode, the one mode whose rules name these tags; ruleSetBase has no
  // effect in the others.
  if (useRuleSets) {
    route["rule_set"] = RuleSets::singBox(ruleSetBase);
  }
  config["route"] = std::move(route);

  Json experimental = Json::object();
  // Answered only with the secret; no web page's origin may read the answers.
  Json controller = Json::object();
  // Bound to the loopback address, so the control interface is not reachable from the network.
  controller["external_controller"] =
      std::string(core::kLoopback) + ":" + std::to_string(core::kControlPort);
  controller["secret"] = secrets.controlSecret;
  controller["access_control_allow_origin"] = Json::array({core::kControlOrigin});
  controller["access_control_allow_private_network"] = false;
  experimental["clash_api"] = std::move(controller);
  // The cache file lets the core keep downloaded rule sets across restarts, so it is enabled only
  // when there are any.
  if (useRuleSets) {
    experimental["cache_file"] = Json{{"enabled", true}};
  }
  config["experimental"] = std::move(experimental);
  return config;
}

std::string build(const DomainRoutingRule& rule, const std::optional<std::string>& serverAddress,
                  std::string_view link, std::string_view ruleSetBase,
                  const core::CoreSecrets& secrets) {
  // Replacement characters instead of an exception for any bytes that are not UTF-8.
  return buildMap(rule, serverAddress, link, ruleSetBase, secrets)
      .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace zanvi::SingBoxConfigBuilder
