/*
 * Checks the text decoders: UTF-8 validation, strict base64, its lenient text variant and percent
 * decoding. The lenient ones still insist on UTF-8 and either report no value or keep the escapes
 * as they stand.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/base64.h"
#include "engine/percent_decoding.h"
#include "engine/utf8.h"

namespace zanvi {
namespace {

TEST(Utf8, AcceptsOnlyStrictUtf8) {
  // The last two are edges: U+10FFFF, the highest code point, and U+D7FF, the last before the
  // surrogates.
  for (const char* valid : {"", "ascii", "Привет", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                            "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
    EXPECT_TRUE(utf8::isValid(valid)) << valid;
  }
  // Covers stray continuation bytes, overlong forms such as C0 AF for '/', the surrogate U+D800,
  // values above U+10FFFF and cut sequences.
  for (const char* invalid :
       {"\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF0\x80\x80\xAF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x82", "a\xD0", "\xFF"}) {
    EXPECT_FALSE(utf8::isValid(invalid)) << testing::PrintToString(std::string(invalid));
  }
}

TEST(Base64, DecodesStrictStandardBase64) {
  EXPECT_EQ(base64::decode(""), "");
  EXPECT_EQ(base64::decode("TWFu"), "Man");
  EXPECT_EQ(base64::decode("TWE="), "Ma");
  EXPECT_EQ(base64::decode("TQ=="), "M");
  for (const char* bad : {"TWE", "T===", "====", "TQ==TWFu", "TW=u", "TWF-", "TW\nu"}) {
    EXPECT_EQ(base64::decode(bad), std::nullopt) << bad;
  }
}

TEST(Base64, EncodesAndDecodesEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes += static_cast<char>(i);
  }
  for (std::size_t length : {0u, 1u, 2u, 3u, 256u}) {
    // Takes the last bytes, so high values are covered; for length 0 the start equals the size,
    // which substr allows.
    const std::string sample = bytes.substr(256 - length);
    EXPECT_EQ(base64::decode(base64::encode(sample)), sample) << length;
  }
  EXPECT_EQ(base64::encode("Ma"), "TWE=");
}

TEST(Base64, DecodeTextIsLenientAboutFormButStrictAboutUtf8) {
  EXPECT_EQ(base64::decodeText("  0J_RgA  "), "Пр");  // URL-safe, no padding
  EXPECT_EQ(base64::decodeText("0J/RgA=="), "Пр");
  EXPECT_EQ(base64::decodeText("TQ"), "M");
  // Unlike decode, empty input gives no value. "/w==" is good base64 but decodes to 0xFF, which is
  // not UTF-8.
  for (const char* bad : {"", "   ", "TWFu!", "T", "/w==", "TQ==TQ"}) {
    EXPECT_EQ(base64::decodeText(bad), std::nullopt) << bad;
  }
}

TEST(PercentDecoding, FallsBackRunByRun) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plain+text", "plain+text"},
           {"%D0%9F%D1%80%20x", "Пр x"},
           {"%d0%9f", "П"},
           {"100%", "100%"},
           {"%zz %41", "%zz A"},
           {"%E2%82 %D0%BF", "%E2%82 п"},
           {"%E2%82%41", "%E2%82%41"},  // one run, not UTF-8 as a whole: kept
           {"%4", "%4"},
       }) {
    EXPECT_EQ(percent::decode(c.in), c.out) << c.in;
  }
  // Pluses turn into spaces before the escapes are decoded, so the one from %2B survives.
  EXPECT_EQ(percent::decodeForm("a+b%2B%20c"), "a b+ c");
}

}  // namespace
}  // namespace zanvi
