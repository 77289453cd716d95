#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zanvi {

// A published list of domestically blocked sites ("geosite") or address ranges ("geoip").
struct RuleSet {
  std::string kind;
  std::string name;

  // kind + "-" + name, e.g. "geosite-ru-blocked".
  std::string tag() const { return kind + "-" + name; }
  // <base>/rule-set-<kind>/<tag>.srs
  std::string url(std::string_view base) const;

  friend bool operator==(const RuleSet&, const RuleSet&) = default;
};

namespace RuleSets {

// The three sets, in the order the route lists them.
const std::vector<RuleSet>& all();
// The core's remote rule-set definitions, one per set, fetched through the proxy daily.
nlohmann::ordered_json singBox(std::string_view base);

}  // namespace RuleSets
}  // namespace zanvi
