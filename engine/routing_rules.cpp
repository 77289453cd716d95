/*
 * Converts a routing rule to JSON and back. Writing uses the mode's name, and reading looks that
 * name up again. Reading never fails on odd input: what cannot be used falls back to the defaults
 * of DomainRoutingRule.
 */
#include "engine/routing_rules.h"

namespace zanvi {

std::string_view domainRoutingModeName(DomainRoutingMode mode) {
  switch (mode) {
    case DomainRoutingMode::allTraffic:
      return "allTraffic";
    case DomainRoutingMode::onlySelected:
      return "onlySelected";
    case DomainRoutingMode::excludeSelected:
      return "excludeSelected";
    case DomainRoutingMode::onlyBlocked:
      return "onlyBlocked";
  }
  // Reached only by a value outside the enum, for example one made by a cast.
  return "allTraffic";
}

std::optional<DomainRoutingMode> domainRoutingModeFromName(std::string_view name) {
  // Searches by calling domainRoutingModeName(), so the names are spelled in one place. A new mode
  // must also join kDomainRoutingModes, or its stored name will not be recognised.
  for (DomainRoutingMode mode : kDomainRoutingModes) {
    if (domainRoutingModeName(mode) == name) {
      return mode;
    }
  }
  return std::nullopt;
}

nlohmann::ordered_json DomainRoutingRule::toJson() const {
  nlohmann::ordered_json object;
  object["mode"] = domainRoutingModeName(mode);
  object["domains"] = domains;
  return object;
}

std::string DomainRoutingRule::toJsonText() const {
  // The -1 gives compact, single-line text. Bytes in a domain that are not UTF-8 become
  // replacement characters, where the default handler would throw.
  return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

DomainRoutingRule DomainRoutingRule::fromJson(const nlohmann::ordered_json& object) {
  DomainRoutingRule rule;
  if (!object.is_object()) {
    return rule;
  }
  // The type is checked before get_ref(), which throws on a mismatch; a mode that is a number is
  // thus treated like a missing one.
  if (auto it = object.find("mode"); it != object.end() && it->is_string()) {
    rule.mode = domainRoutingModeFromName(it->get_ref<const std::string&>())
                    .value_or(DomainRoutingMode::allTraffic);
  }
  if (auto it = object.find("domains"); it != object.end() && it->is_array()) {
    for (const auto& item : *it) {
      if (item.is_string()) {
        rule.domains.push_back(item.get<std::string>());
      }
    }
  }
  return rule;
}

DomainRoutingRule DomainRoutingRule::fromJsonText(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  // With exceptions off, a syntax error yields a discarded value, which is tested next.
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return {};
  }
  return fromJson(parsed);
}

}  // namespace zanvi
