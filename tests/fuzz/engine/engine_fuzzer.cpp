// libFuzzer entry: no input may crash, hang or read out of bounds in the engine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/key_parser.h"
#include "engine/routing_rules.h"
#include "engine/singbox_config_builder.h"

namespace {

void expect(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  for (const std::string& link : zanvi::KeyParser::extractLinks(input)) {
    expect(zanvi::KeyParser::looksLikeKey(link));
  }
  zanvi::KeyParser::looksLikeKey(input);

  // The first byte picks the routing mode and whether an address replaces the host.
  const std::uint8_t selector = size > 0 ? data[0] : 0;
  zanvi::DomainRoutingRule rule;
  rule.mode = zanvi::kDomainRoutingModes[selector % zanvi::kDomainRoutingModes.size()];
  if (selector & 0x04) {
    rule.domains = {"a.example", std::string(input.substr(0, 16))};
  }
  const std::optional<std::string> address =
      (selector & 0x08) ? std::optional<std::string>("203.0.113.7") : std::nullopt;
  const std::string_view link = size > 0 ? input.substr(1) : input;

  try {
    const zanvi::ParsedKey key = zanvi::KeyParser::parse(link);
    expect(key.outbound.is_object());
    expect(key.outboundWithTag().size() == key.outbound.size() + 1);
    const std::string text =
        zanvi::SingBoxConfigBuilder::build(rule, address, link, "https://rules.example/sing-box");
    expect(!text.empty());
  } catch (const zanvi::KeyFormatError&) {
    // A rejected link is a normal answer.
  }
  return 0;
}
