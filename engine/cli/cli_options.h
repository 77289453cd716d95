#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routing_rules.h"

namespace zanvi::cli {

enum class Command { help, parse, extract, config };

struct Options {
  Command command = Command::help;
  std::string link;
  DomainRoutingRule rule;
  std::optional<std::string> address;
};

// The command line after the program name. A usage error throws std::invalid_argument
// whose what() says what is wrong.
Options parseArguments(const std::vector<std::string_view>& args);

extern const char* const kUsage;

}  // namespace zanvi::cli
