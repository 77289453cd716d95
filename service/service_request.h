#pragma once

// What a request on the service's pipe asks, checked strictly: a request is one of the known
// forms to the byte, or it is refused.

#include <optional>
#include <string>

#include "core_launch/internet_block.h"

namespace zanvi::service {

struct ServiceRequest {
  enum class Kind {
    start,            // `key` and, with the kill switch, `block`
    startWithoutKey,  // "start" without a well-formed hop key: an older host
    stop,
    unblock,
    blockStatus,
    unknown,
  };
  Kind kind = Kind::unknown;
  std::string key;
  std::optional<core_launch::BlockExceptions> block;
};

ServiceRequest ParseServiceRequest(const std::string& request);

}  // namespace zanvi::service
