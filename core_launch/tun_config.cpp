#include "core_launch/tun_config.h"

#include <nlohmann/json.hpp>

#include "core_launch/core_program.h"
#include "core_launch/core_secrets.h"

namespace zanvi::core_launch {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kHopTag = "proxy-core";

bool isProcessRule(const Json& rule) {
  return rule.is_object() && (rule.contains("process_name") || rule.contains("process_path") ||
                              rule.contains("process_path_regex") || rule.contains("package_name"));
}

}  // namespace

std::optional<std::string> TunnelConfigFor(std::string_view shippedText, const TunnelHop& hop) {
  if (!core::IsTunnelKey(hop.key) || hop.proxyCorePath.empty()) {
    return std::nullopt;
  }
  Json config = Json::parse(shippedText, nullptr, false);
  if (!config.is_object() || !config.contains("outbounds") || !config["outbounds"].is_array() ||
      !config.contains("route") || !config["route"].is_object() ||
      !config["route"].contains("rules") || !config["route"]["rules"].is_array() ||
      config["route"]["rules"].empty()) {
    return std::nullopt;
  }

  bool keyed = false;
  for (Json& outbound : config["outbounds"]) {
    if (outbound.is_object() && outbound.value("tag", "") == kHopTag) {
      outbound = Json::object();
      outbound["type"] = "shadowsocks";
      outbound["tag"] = kHopTag;
      outbound["server"] = core::kLoopback;
      outbound["server_port"] = core::kTunnelHopPort;
      outbound["method"] = core::kTunnelHopMethod;
      outbound["password"] = hop.key;
      keyed = true;
    }
  }
  if (!keyed) {
    return std::nullopt;
  }
#ifdef __linux__
  for (Json& outbound : config["outbounds"]) {
    if (outbound.is_object() && outbound.value("tag", "") == core::kDirectTag) {
      outbound["routing_mark"] = kTunnelDirectMark;
    }
  }
#endif

  // The proxy core's own connection to the VPN server must not enter the tunnel it feeds.
  // Matched by the installed file's full path and, where the system says, the caller's user:
  // a program of the same name elsewhere, or the same program run by someone else, stays in.
  Json direct = Json::object();
  direct["process_path"] = Json::array({hop.proxyCorePath});
  if (hop.userId) {
    direct["user_id"] = Json::array({*hop.userId});
  }
  direct["outbound"] = core::kDirectTag;
  Json rules = Json::array();
  for (Json& rule : config["route"]["rules"]) {
    if (!isProcessRule(rule)) {
      rules.push_back(std::move(rule));
    }
  }
  // After the first rule (the sniff), before DNS and the rest.
  rules.insert(rules.begin() + (rules.empty() ? 0 : 1), std::move(direct));
  config["route"]["rules"] = std::move(rules);
  config["route"]["find_process"] = true;
  return config.dump(2);
}

std::string TunConfigUnusableText(const std::string& path) {
  return path + " повреждён — переустановите Zanvi VPN.";
}

}  // namespace zanvi::core_launch
