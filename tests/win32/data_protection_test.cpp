// DPAPI protection of the secure store's content.

#include <string>

#include <gtest/gtest.h>

#include "os/data_protection.h"
#include "win32/win_test_support.h"

namespace zanvi::os {
namespace {

TEST(DataProtection, RoundTripHidesTheContent) {
  const std::string plain = R"({"dededevo_access_token":"eyJ.секрет.sig","empty":""})";
  const auto stored = protectForUser(plain);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->find("dededevo_access_token"), std::string::npos);
  EXPECT_EQ(unprotectForUser(*stored), plain);
  // Protection is salted: the same content never gives the same bytes twice.
  EXPECT_NE(protectForUser(plain), stored);
}

TEST(DataProtection, PlainJsonIsNotProtectedContent) {
  // A reader uses the plain text as it is when unprotecting refuses it.
  EXPECT_EQ(unprotectForUser(R"({"dededevo_user_email":"a@b.c"})"), std::nullopt);
  EXPECT_EQ(unprotectForUser(""), std::nullopt);
}

TEST(DataProtection, ProtectedContentIsRecognisedWithoutItsKey) {
  // The secure store keeps a file it cannot unprotect now only if it can tell it is one.
  const auto stored = protectForUser("{}");
  ASSERT_TRUE(stored.has_value());
  if (!looksProtectedForUser(*stored) && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine's CryptProtectData does not write Windows' blob header";
  }
  EXPECT_TRUE(looksProtectedForUser(*stored));
  for (const std::string& other :
       {std::string(R"({"a":"1"})"), std::string(), std::string("\x01"), stored->substr(0, 20)}) {
    EXPECT_FALSE(looksProtectedForUser(other)) << other.size();
  }
}

TEST(DataProtection, AlteredBytesAreRefused) {
  const auto stored = protectForUser("{}");
  ASSERT_TRUE(stored.has_value());
  // Any altered byte, wherever it lies, must be refused.
  for (std::size_t at = 0; at < stored->size(); at += 7) {
    std::string altered = *stored;
    altered[at] = static_cast<char>(altered[at] ^ 0x5a);
    if (unprotectForUser(altered) && test::runningUnderWine()) {
      GTEST_SKIP() << "Wine's CryptUnprotectData accepts altered data (byte " << at << " of "
                   << stored->size() << " changed)";
    }
    EXPECT_EQ(unprotectForUser(altered), std::nullopt) << "byte " << at;
  }
}

}  // namespace
}  // namespace zanvi::os
