#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zanvi {

// A share link turned into what the core needs to reach the server.
struct ParsedKey {
  std::string protocol;             // "vless", "vmess", "trojan" or "shadowsocks"
  std::string name;                 // display name: the link's name, else the host
  std::string host;                 // server host; an IPv6 literal without brackets
  int port = 0;                     // 0 when a vless:// or trojan:// link has none
  nlohmann::ordered_json outbound;  // the core's outbound object, without a tag
  std::string label;                // e.g. "VLESS · REALITY · GRPC"
  std::vector<std::string> warnings;

  // The outbound re-ordered as "type", "tag": "proxy", then every other member.
  nlohmann::ordered_json outboundWithTag() const;
};

// A rejected link; what() is the text shown to the user unchanged.
class KeyFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace KeyParser {

// Throws KeyFormatError for a link it cannot use.
ParsedKey parse(std::string_view link);
// Share links in pasted text or a subscription body, first-seen order, no duplicates.
std::vector<std::string> extractLinks(std::string_view text);
bool looksLikeKey(std::string_view text);

}  // namespace KeyParser
}  // namespace zanvi
