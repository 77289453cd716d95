#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zanvi {

// Which sites go through the tunnel. The order is part of the contract.
enum class DomainRoutingMode { allTraffic, onlySelected, excludeSelected, onlyBlocked };

inline constexpr std::array<DomainRoutingMode, 4> kDomainRoutingModes{
    DomainRoutingMode::allTraffic, DomainRoutingMode::onlySelected,
    DomainRoutingMode::excludeSelected, DomainRoutingMode::onlyBlocked};

std::string_view domainRoutingModeName(DomainRoutingMode mode);
// Exact name match; nullopt for anything else.
std::optional<DomainRoutingMode> domainRoutingModeFromName(std::string_view name);

struct DomainRoutingRule {
  DomainRoutingMode mode = DomainRoutingMode::allTraffic;
  std::vector<std::string> domains;  // domain suffixes

  DomainRoutingRule copyWith(DomainRoutingMode newMode) const { return {newMode, domains}; }

  // {"mode": "<name>", "domains": [...]}
  nlohmann::ordered_json toJson() const;
  std::string toJsonText() const;
  // Lenient reader: an unknown or missing mode gives allTraffic, missing
  // domains give an empty list, non-string domain entries are skipped.
  static DomainRoutingRule fromJson(const nlohmann::ordered_json& object);
  // The stored text: empty, invalid JSON or a non-object give the default rule.
  static DomainRoutingRule fromJsonText(std::string_view text);

  friend bool operator==(const DomainRoutingRule&, const DomainRoutingRule&) = default;
};

}  // namespace zanvi
