#pragma once

// The real sing-box that tools/build-core built for this build tree. Tests that need it fail,
// never skip, when it is missing: with the reason the build script gave.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace zanvi::realcore {

inline const std::string& corePath() {
  static const std::string path = REAL_CORE_PATH;
  return path;
}

// Empty when the core is there; else why it is not.
inline std::string coreMissing() {
  if (!corePath().empty() && access(corePath().c_str(), X_OK) == 0) {
    return {};
  }
  std::string why = REAL_CORE_ERROR;
  if (why.empty()) {
    why = corePath().empty() ? "the build was configured without it"
                             : corePath() + " is not an executable file";
  }
  return "the real sing-box is not available (" + why +
         "); tools/build-core builds it and tools/dev test passes it to the build";
}

}  // namespace zanvi::realcore

// In a test: fail at once when the real core is missing.
#define REQUIRE_REAL_CORE()                                       \
  do {                                                            \
    const std::string missing = ::zanvi::realcore::coreMissing(); \
    ASSERT_TRUE(missing.empty()) << missing;                      \
  } while (false)
