// zanvivpn-cli: checks share links and subscriptions and prints core configurations.

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/build_settings.h"
#include "engine/cli/cli_options.h"
#include "engine/key_parser.h"
#include "engine/singbox_config_builder.h"

namespace {

using zanvi::cli::Command;

// Appends by the count fread returns, so zero bytes in the input are kept and the text may be
// longer than the buffer.
std::string readStandardInput() {
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    text.append(buffer, n);
  }
  return text;
}

// The ordered type prints members in the order they are set here. A name decoded from a link may
// hold bytes that are not UTF-8; the replace handler writes a substitute character for them, where
// the default one would throw.
std::string parsedKeyJson(const zanvi::ParsedKey& key) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["protocol"] = key.protocol;
  out["name"] = key.name;
  out["host"] = key.host;
  out["port"] = key.port;
  out["label"] = key.label;
  out["warnings"] = key.warnings;
  out["outbound"] = key.outbound;
  return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The message on one line: a control character taken over from the link is written as \xNN.
std::string oneLine(std::string_view message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : message) {
    // As a signed char, a byte from 0x80 up would be negative and pass the test below 0x20;
    // unsigned, it is copied as it is, so Cyrillic messages stay readable. A line feed becomes
    // \x0A.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

int run(const zanvi::cli::Options& options) {
  switch (options.command) {
    case Command::help:
      std::cout << zanvi::cli::kUsage;
      return 0;
    case Command::parse:
      std::cout << parsedKeyJson(zanvi::KeyParser::parse(options.link)) << '\n';
      return 0;
    case Command::extract:
      for (const std::string& link : zanvi::KeyParser::extractLinks(readStandardInput())) {
        std::cout << link << '\n';
      }
      return 0;
    case Command::config:
      std::cout << zanvi::SingBoxConfigBuilder::build(options.rule, options.address, options.link,
                                                      zanvi::BuildSettings::defaults().ruleSetBase);
      return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The views point into argv, which lasts as long as the program.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  zanvi::cli::Options options;
  try {
    options = zanvi::cli::parseArguments(args);
  } catch (const std::invalid_argument& e) {
    std::cerr << "zanvivpn-cli: " << e.what() << "\n\n" << zanvi::cli::kUsage;
    return 2;
  }
  try {
    const int code = run(options);
    // Flushing first brings a failed write, such as a full disk, into the stream's state, so the
    // status becomes 1 and not 0.
    std::cout.flush();
    return std::cout ? code : 1;
  } catch (const zanvi::KeyFormatError& e) {
    std::cerr << oneLine(e.what()) << '\n';
    return 1;
  }
}
