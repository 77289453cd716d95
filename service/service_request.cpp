#include "service/service_request.h"

#include <string_view>
#include <vector>

#include "core_launch/core_secrets.h"
#include "core_launch/service_pipe_protocol.h"

namespace zanvi::service {

namespace {

namespace wire = core_launch::service_pipe;
using Kind = ServiceRequest::Kind;

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const auto at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) {
      return parts;
    }
    from = at + 1;
  }
}

// "block lan|no-lan ADDRESS..." with 1 to kMaxBlockServerAddresses canonical addresses.
std::optional<core_launch::BlockExceptions> blockLine(std::string_view line) {
  const auto words = split(line, ' ');
  if (words.size() < 3 || words.size() > 2 + core_launch::kMaxBlockServerAddresses ||
      words[0] != wire::kBlock || (words[1] != wire::kLan && words[1] != wire::kNoLan)) {
    return std::nullopt;
  }
  core_launch::BlockExceptions block;
  block.allowLan = words[1] == wire::kLan;
  for (std::size_t i = 2; i < words.size(); ++i) {
    auto address = core_launch::CanonicalAddress(words[i]);
    if (!address) {
      return std::nullopt;
    }
    block.serverAddresses.push_back(std::move(*address));
  }
  return block;
}

}  // namespace

ServiceRequest ParseServiceRequest(const std::string& request) {
  ServiceRequest parsed;
  if (request == wire::kStop) {
    parsed.kind = Kind::stop;
  } else if (request == wire::kUnblock) {
    parsed.kind = Kind::unblock;
  } else if (request == wire::kBlockStatus) {
    parsed.kind = Kind::blockStatus;
  } else if (request == wire::kStart) {
    parsed.kind = Kind::startWithoutKey;
  } else if (request.starts_with(std::string(wire::kStart) + "\n")) {
    const auto lines = split(std::string_view(request).substr(wire::kStart.size() + 1), '\n');
    if (!core::IsTunnelKey(lines[0])) {
      parsed.kind = Kind::startWithoutKey;
    } else if (lines.size() == 1) {
      parsed.kind = Kind::start;
      parsed.key = std::string(lines[0]);
    } else if (lines.size() == 2) {
      // A kill switch that cannot be read is refused, never started without its block.
      if (auto block = blockLine(lines[1])) {
        parsed.kind = Kind::start;
        parsed.key = std::string(lines[0]);
        parsed.block = std::move(block);
      }
    }
  }
  return parsed;
}

}  // namespace zanvi::service
