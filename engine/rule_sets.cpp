/*
 * Holds the fixed list of rule sets and turns it into the core's download definitions. The address
 * and the tag are both derived from a set's kind and name, so changing either moves the expected
 * file too.
 */
#include "engine/rule_sets.h"

#include "core_launch/core_program.h"

namespace zanvi {

std::string RuleSet::url(std::string_view base) const {
  // A configured base with a trailing slash must not produce "//".
  while (base.ends_with('/')) {
    base.remove_suffix(1);
  }
  // Kind "geoip" with name "ru-blocked" gives "/rule-set-geoip/geoip-ru-blocked.srs" after the
  // base.
  return std::string(base) + "/rule-set-" + kind + "/" + tag() + ".srs";
}

namespace RuleSets {

const std::vector<RuleSet>& all() {
  // Built once on first use, so the returned reference stays good for the rest of the run.
  static const std::vector<RuleSet> sets{
      {"geosite", "ru-blocked"},
      {"geoip", "ru-blocked"},
      {"geoip", "ru-blocked-community"},
  };
  return sets;
}

nlohmann::ordered_json singBox(std::string_view base) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const RuleSet& set : all()) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["type"] = "remote";
    // The route rules refer to a set by this same tag.
    entry["tag"] = set.tag();
    entry["format"] = "binary";
    entry["url"] = set.url(base);
    entry["download_detour"] = core::kProxyTag;
    entry["update_interval"] = "1d";
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace RuleSets
}  // namespace zanvi
