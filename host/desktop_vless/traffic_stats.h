#pragma once

// The traffic totals of the running proxy core, read from its control API.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zanvi::host {

struct TrafficTotals {
  std::int64_t upload = 0;
  std::int64_t download = 0;
};

// One short "GET /connections" exchange with 127.0.0.1:`port`, with `secret` as the bearer
// token the core's control API asks for; nullopt when no core answers or the totals cannot be
// read. Touches no shared state.
std::optional<TrafficTotals> ReadTrafficTotals(int port, std::string_view secret = {});

// The request that exchange sends: no Authorization header without a secret.
std::string TotalsRequest(std::string_view secret);

// The decimal number after the first `"key"` in `text` (colons and spaces
// skipped, then read the way strtoll does in base 10); -1 without key or digits.
std::int64_t TotalAfterKey(std::string_view text, std::string_view quotedKey);

// Whether the number after the first `"key"` has fully arrived: something
// follows its digits, so a later receive cannot extend it.
bool TotalComplete(std::string_view text, std::string_view quotedKey);

}  // namespace zanvi::host
