/*
 * Checks the channel's byte format for values, method calls and replies: what is encoded must
 * decode to an equal value, and broken input must decode to a CodecError. The decoders return a
 * variant, so the tests ask which alternative it holds before they read it. Round trips alone
 * would also pass if encoder and decoder shared a mistake, so one test fixes exact bytes.
 */
#include "channel/standard_codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace zanvi::channel {
namespace {

// A failed EXPECT does not stop the helper: std::get then throws on a CodecError, which ends the
// calling test as failed.
Value roundTrip(const Value& v) {
  auto decoded = decodeValue(encodeValue(v));
  EXPECT_TRUE(std::holds_alternative<Value>(decoded));
  return std::get<Value>(decoded);
}

TEST(StandardCodec, EveryKindRoundTrips) {
  std::string big(70000, 'x');  // needs the 4-byte size form
  std::string mid(300, 'y');    // needs the 2-byte size form
  const Value cases[] = {
      Value(),
      Value(true),
      Value(false),
      Value(std::int32_t{-7}),
      Value(std::numeric_limits<std::int32_t>::min()),
      Value(std::numeric_limits<std::int64_t>::max()),
      Value(std::int64_t{-1}),
      Value(""),
      Value("Служба Zanvi VPN «весь трафик»"),
      Value(mid),
      Value(big),
      Value(ValueList{}),
      Value(ValueList{Value(1), Value("a"), Value(ValueList{Value()})}),
      Value(ValueMap{{"installed", Value(true)},
                     {"nested", Value(ValueMap{{"k", Value(std::int64_t{5})}})}}),
  };
  for (const auto& v : cases) {
    EXPECT_EQ(roundTrip(v), v);
  }
}

TEST(StandardCodec, KnownBytesMatchTheToolkitLayout) {
  // Tag 3 and four bytes, lowest first; the 64-bit form has tag 4 and eight bytes, even for a
  // value as small as 2.
  EXPECT_EQ(encodeValue(Value(std::int32_t{1})), (Bytes{3, 1, 0, 0, 0}));
  EXPECT_EQ(encodeValue(Value(std::int64_t{2})), (Bytes{4, 2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(encodeValue(Value("ab")), (Bytes{7, 2, 'a', 'b'}));
  // Tag 12, the count 2, then the items: true is the bare tag 1 and null the bare tag 0.
  EXPECT_EQ(encodeValue(Value(ValueList{Value(true), Value()})), (Bytes{12, 2, 1, 0}));
  // A length of 254 takes the long size form: the mark 254 and two size bytes, so 1 + 3 + 254 =
  // 258 bytes in all.
  EXPECT_EQ(encodeValue(Value(std::string(254, 'z'))).size(), 1u + 3u + 254u);
  EXPECT_EQ(encodeValue(Value(std::string(254, 'z')))[1], 254);
  EXPECT_EQ(encodeMethodCall({"stats", Value()}), (Bytes{7, 5, 's', 't', 'a', 't', 's', 0}));
}

TEST(StandardCodec, RepliesRoundTrip) {
  const MethodReply cases[] = {
      MethodReply::success(Value(ValueList{Value(std::int64_t{1}), Value(std::int64_t{2})})),
      MethodReply::error("bad_args", "config missing"),
      MethodReply::error("x", std::nullopt, Value("details")),
      MethodReply::notImplemented(),
  };
  for (const auto& reply : cases) {
    auto decoded = decodeReply(encodeReply(reply));
    ASSERT_TRUE(std::holds_alternative<MethodReply>(decoded));
    EXPECT_EQ(std::get<MethodReply>(decoded), reply);
  }
  // "Not implemented" is the empty message, with no envelope byte at all.
  EXPECT_TRUE(encodeReply(MethodReply::notImplemented()).empty());
}

TEST(StandardCodec, MalformedBytesDecodeToErrors) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The huge size claims 4294967295 items with no byte behind it. The map's one entry is complete,
  // key 1 and value null, and fails only because a key must be a string.
  const Case cases[] = {
      {"empty value", {}},
      {"unknown tag", {99}},
      {"double is not used here", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"truncated int32", {3, 1, 0}},
      {"truncated int64", {4, 1, 0, 0, 0}},
      {"string longer than message", {7, 10, 'a'}},
      {"truncated 2-byte size", {7, 254, 1}},
      {"huge 4-byte size", {12, 255, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"list missing items", {12, 3, 0, 0}},
      {"map with integer key", {13, 1, 3, 1, 0, 0, 0, 0}},
      {"trailing bytes", {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(std::holds_alternative<CodecError>(decodeValue(c.bytes))) << c.name;
  }
  Bytes deep(1000, 12);  // lists nested far beyond any real message
  // Each pair 12, 1 is a list of one item, so 1000 bytes open 500 lists, one inside the other.
  for (std::size_t i = 0; i < deep.size(); i += 2) {
    deep[i + 1] = 1;
  }
  EXPECT_TRUE(std::holds_alternative<CodecError>(decodeValue(deep)));

  // The first is a complete integer and a null, wrong only in the kind of the name. The second
  // lacks the 0 byte that even null arguments need.
  const Case calls[] = {
      {"name not a string", {3, 1, 0, 0, 0, 0}},
      {"no arguments", {7, 1, 'a'}},
  };
  for (const auto& c : calls) {
    EXPECT_TRUE(std::holds_alternative<CodecError>(decodeMethodCall(c.bytes))) << c.name;
  }
  const Case replies[] = {
      {"unknown envelope", {2, 0}},
      {"error code not a string", {1, 0, 0, 0}},
      {"error message an integer", {1, 7, 1, 'x', 3, 0, 0, 0, 0, 0}},
      {"success without value", {0}},
  };
  for (const auto& c : replies) {
    EXPECT_TRUE(std::holds_alternative<CodecError>(decodeReply(c.bytes))) << c.name;
  }
}

}  // namespace
}  // namespace zanvi::channel
