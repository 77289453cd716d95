#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/fresh_secrets.h"
#include "engine/routing_rules.h"

namespace zanvi::SingBoxConfigBuilder {

// The complete core configuration for one connection. serverAddress (full-tunnel
// mode) is an IP literal that replaces the link's server host and adds the full-tunnel
// core's keyed hop; ruleSetBase is where the published rule sets live; secrets are fresh
// unless given. Throws KeyFormatError when the link does not parse.
nlohmann::ordered_json buildMap(const DomainRoutingRule& rule,
                                const std::optional<std::string>& serverAddress,
                                std::string_view link, std::string_view ruleSetBase,
                                const core::CoreSecrets& secrets = freshCoreSecrets());

// buildMap as text: two-space indentation, insertion order, UTF-8 unescaped.
std::string build(const DomainRoutingRule& rule, const std::optional<std::string>& serverAddress,
                  std::string_view link, std::string_view ruleSetBase,
                  const core::CoreSecrets& secrets = freshCoreSecrets());

}  // namespace zanvi::SingBoxConfigBuilder
