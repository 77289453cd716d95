/*
 * Checks that the argument readers never fail: a missing key, a value of the wrong kind or
 * arguments that are not a map give an empty string, false or the caller's default.
 */
#include "host/desktop_vless/call_args.h"

#include <gtest/gtest.h>

namespace zanvi::host {
namespace {

using channel::Value;
using channel::ValueMap;

TEST(CallArgs, WrongKindsCountAsAbsent) {
  Value args(ValueMap{{"config", Value("{}")},
                      {"tunnel", Value("true")},
                      {"killSwitch", Value(true)},
                      {"port", Value(std::int64_t{443})},
                      {"big", Value(std::int64_t{1} << 31)},
                      {"veryNegative", Value(-(std::int64_t{1} << 32) + 80)},
                      {"small", Value(std::int32_t{-5})},
                      {"text", Value(std::int32_t{3})}});
  EXPECT_EQ(StringArg(args, "config"), "{}");
  EXPECT_EQ(StringArg(args, "text"), "");
  EXPECT_EQ(StringArg(args, "absent"), "");
  EXPECT_FALSE(BoolArg(args, "tunnel"));  // a string is not a bool
  EXPECT_TRUE(BoolArg(args, "killSwitch"));
  EXPECT_EQ(IntArg(args, "port", 0), 443);
  // 2^31 is one more than a 32-bit int can hold, so the default is returned.
  EXPECT_EQ(IntArg(args, "big", 7), 7);
  // Cutting -2^32 + 80 to 32 bits would give 80, a plausible port.
  EXPECT_EQ(IntArg(args, "veryNegative", 7), 7);  // never wraps into a port
  // Both 32-bit and 64-bit integers are accepted.
  EXPECT_EQ(IntArg(args, "small", 7), -5);
  EXPECT_EQ(IntArg(args, "config", 7), 7);

  for (const Value& notAMap : {Value(), Value("config"), Value(channel::ValueList{Value(1)})}) {
    EXPECT_EQ(StringArg(notAMap, "config"), "");
    EXPECT_FALSE(BoolArg(notAMap, "tunnel"));
    EXPECT_EQ(IntArg(notAMap, "port", 5000), 5000);
  }
}

}  // namespace
}  // namespace zanvi::host
