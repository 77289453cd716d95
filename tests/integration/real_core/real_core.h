#pragma once

// The real sing-box that tools/build-core built for this build tree, and Xray, the other real
// server the rig runs for some rows. Tests that need them fail, never skip, when one is
// missing: with the reason the build script gave.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace zanvi::realcore {

inline const std::string& corePath() {
  static const std::string path = REAL_CORE_PATH;
  return path;
}

inline const std::string& xrayPath() {
  static const std::string path = REAL_XRAY_PATH;
  return path;
}

// Empty when the program is there; else why it is not.
inline std::string programMissing(const std::string& name, const std::string& path, std::string why,
                                  const std::string& how) {
  if (!path.empty() && access(path.c_str(), X_OK) == 0) {
    return {};
  }
  if (why.empty()) {
    why =
        path.empty() ? "the build was configured without it" : path + " is not an executable file";
  }
  return "the real " + name + " is not available (" + why + "); " + how +
         " builds it and tools/dev test passes it to the build";
}

inline std::string coreMissing() {
  return programMissing("sing-box", corePath(), REAL_CORE_ERROR, "tools/build-core");
}

inline std::string xrayMissing() {
  return programMissing("Xray", xrayPath(), REAL_XRAY_ERROR, "tools/build-core --program xray");
}

}  // namespace zanvi::realcore

// In a test: fail at once when the real core is missing.
#define REQUIRE_REAL_CORE()                                       \
  do {                                                            \
    const std::string missing = ::zanvi::realcore::coreMissing(); \
    ASSERT_TRUE(missing.empty()) << missing;                      \
  } while (false)
