/*
 * Turns the arguments after the program name into an Options record, or throws
 * std::invalid_argument with the reason. parseArguments looks for a help flag first, then picks
 * the command and checks how many arguments it has. Only config goes on to readConfigArguments,
 * which takes its options and the link in any order. Values are checked as they are read, so the
 * first problem met ends the parse; the link itself is stored as plain text and judged later by
 * whoever parses it.
 */
#include "engine/cli/cli_options.h"

#include <stdexcept>

#include "engine/text_util.h"
#include "engine/uri.h"

namespace zanvi::cli {

// Goes to standard output for help and to standard error after a usage error. The mode names are
// written out here by hand, so they have to be kept in step with what domainRoutingModeFromName
// accepts.
const char* const kUsage =
    "zanvivpn-cli checks share links and subscriptions the way Zanvi VPN reads them, and\n"
    "prints the proxy core configuration it would connect with. It never connects.\n"
    "\n"
    "Usage:\n"
    "  zanvivpn-cli parse LINK\n"
    "  zanvivpn-cli extract < TEXT\n"
    "  zanvivpn-cli config [--mode allTraffic|onlySelected|excludeSelected|onlyBlocked]\n"
    "                      [--domains a.example,b.example] [--address IP] LINK\n"
    "  zanvivpn-cli --help\n"
    "\n"
    "Commands:\n"
    "  parse    print the share link's server, label, warnings and core outbound as JSON\n"
    "  extract  print each share link found in the text on standard input, one per line\n"
    "           (a subscription's body, plain or base64, or any pasted text)\n"
    "  config   print the complete core configuration for the link\n"
    "\n"
    "Options of config:\n"
    "  --mode MODE       which traffic goes through the server:\n"
    "                      allTraffic       everything (the default)\n"
    "                      onlySelected     only the --domains\n"
    "                      excludeSelected  everything but the --domains\n"
    "                      onlyBlocked      the --domains and the sites on the published\n"
    "                                       block lists (the core fetches the lists)\n"
    "  --domains LIST    domains (with their subdomains) for the three modes above,\n"
    "                    separated by commas\n"
    "  --address IP      connect to this IPv4 or IPv6 address instead of the link's host\n"
    "\n"
    "LINK is a vless://, vmess://, trojan:// or ss:// share link; quote it in the shell.\n"
    "\n"
    "Examples:\n"
    "  zanvivpn-cli parse 'vless://ID@server.example:443?security=tls#Home'\n"
    "  curl -s https://provider.example/sub | zanvivpn-cli extract\n"
    "  zanvivpn-cli config --mode onlySelected --domains a.example 'trojan://...'\n"
    "\n"
    "Exit status: 0 done, 1 the link was rejected (reason on standard error),\n"
    "2 usage error.\n";

namespace {

// [[noreturn]] tells the compiler that nothing after a failed check runs, so callers can go on to
// use the checked value without an else branch.
[[noreturn]] void usageError(const std::string& reason) {
  throw std::invalid_argument(reason);
}

// Blank items are dropped: "a.example, ,b.example" gives two domains, and an empty list gives an
// empty vector. The last item has no comma after it, so substr takes the rest and the loop ends
// there.
std::vector<std::string> splitDomains(std::string_view list) {
  std::vector<std::string> domains;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view domain = text::trim(list.substr(0, comma));
    if (!domain.empty()) {
      domains.emplace_back(domain);
    }
    if (comma == std::string_view::npos) {
      return domains;
    }
    list.remove_prefix(comma + 1);
  }
}

// The check sees the value as typed, and brackets come off afterwards: "[2001:db8::1]" is stored
// as "2001:db8::1".
std::string readAddress(std::string_view value) {
  if (!uri::isIpLiteral(value)) {
    usageError("--address needs an IPv4 or IPv6 address, got \"" + std::string(value) + "\"");
  }
  if (value.starts_with('[') && value.ends_with(']')) {
    value = value.substr(1, value.size() - 2);  // the core takes IPv6 without brackets
  }
  return std::string(value);
}

// Expects the command word in args[0] and starts after it. A repeated option replaces the earlier
// value, so a second --domains does not add to the first.
void readConfigArguments(const std::vector<std::string_view>& args, Options& options) {
  std::optional<std::string_view> link;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!arg.starts_with("--")) {
      if (link) {
        usageError("config takes one LINK");
      }
      link = arg;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Both "--mode=onlySelected" and "--mode onlySelected" are read. Only the three known names
    // take the next argument, so an unknown option does not swallow the link and is reported by
    // its own name. Each known name therefore has a value by the time it is dereferenced below,
    // though "--mode=" makes it an empty one.
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (name == "--mode" || name == "--domains" || name == "--address") {
      if (i + 1 >= args.size()) {
        usageError(std::string(name) + " needs a value");
      }
      value = args[++i];
    }
    if (name == "--mode") {
      const auto mode = domainRoutingModeFromName(*value);
      if (!mode) {
        usageError("unknown mode \"" + std::string(*value) + "\"");
      }
      options.rule.mode = *mode;
    } else if (name == "--domains") {
      options.rule.domains = splitDomains(*value);
    } else if (name == "--address") {
      options.address = readAddress(*value);
    } else {
      usageError("unknown option " + std::string(name));
    }
  }
  if (!link) {
    usageError("config needs a LINK");
  }
  options.link = std::string(*link);
}

}  // namespace

Options parseArguments(const std::vector<std::string_view>& args) {
  Options options;
  if (args.empty()) {
    usageError("no command given");
  }
  // Help wins wherever it stands, even in a command line that would otherwise be refused, such as
  // "config --mode --help". The untouched Options already holds Command::help.
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      return options;  // Command::help
    }
  }
  const std::string_view command = args.front();
  if (command == "parse") {
    // The count includes the command word, so 2 means one link.
    if (args.size() != 2) {
      usageError("parse takes exactly one LINK");
    }
    options.command = Command::parse;
    options.link = std::string(args[1]);
  } else if (command == "extract") {
    if (args.size() != 1) {
      usageError("extract reads standard input and takes no arguments");
    }
    options.command = Command::extract;
  } else if (command == "config") {
    options.command = Command::config;
    readConfigArguments(args, options);
  } else {
    usageError("unknown command \"" + std::string(command) + "\"");
  }
  return options;
}

}  // namespace zanvi::cli
