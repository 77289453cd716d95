/*
 * Prints timing and resource lines for start-up stages, measured from a spawn time passed in the
 * environment. The spawner must read the same steady clock for the difference to mean anything.
 */
#include "app/core/start_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "os/process_info.h"

namespace zanvi::startTrace {

namespace {

std::optional<long long> spawnedAtNs() {
  const char* value = std::getenv("ZANVI_START_TRACE");
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  char* end = nullptr;
  const long long ns = std::strtoll(value, &end, 10);
  // Trailing text rejects the whole value: "12ab" turns tracing off.
  return *end == '\0' ? std::optional<long long>(ns) : std::nullopt;
}

}  // namespace

void mark(const char* stage) {
  // Read once, at the first mark.
  static const std::optional<long long> spawned = spawnedAtNs();
  if (!spawned) {
    return;
  }
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  // Nanoseconds become milliseconds: 2500000 prints as 2.50. A reading that is unavailable prints
  // as -1.
  std::printf("start %s %.2f %ld %.2f\n", stage, (now - *spawned) / 1e6,
              os::residentMemoryKb().value_or(-1), os::processCpuMs().value_or(-1));
  std::fflush(stdout);
}

}  // namespace zanvi::startTrace
