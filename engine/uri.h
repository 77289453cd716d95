#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zanvi::uri {

// A URI rejected by the RFC 3986 parser; what() is one line naming the fault.
class SyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Components of a parsed URI as views into the text that was parsed (raw, still
// percent-encoded). An IPv6 host is given without its brackets.
struct Parts {
  std::string_view scheme;
  std::string_view userInfo;
  std::string_view host;
  std::string_view query;
  std::string_view fragment;
  int port = 0;  // 0 when the URI has none
};

// Parses an absolute URI (uriparser, RFC 3986). Throws SyntaxError.
Parts parse(std::string_view text);

// True for an IPv4 or IPv6 address literal (the latter with or without brackets).
bool isIpLiteral(std::string_view text);

}  // namespace zanvi::uri
