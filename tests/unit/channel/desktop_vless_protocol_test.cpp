/*
 * Pins the text of the error codes in both directions: a code gives exactly its word, the word
 * gives back the code, and other text gives nothing.
 */
#include "channel/desktop_vless_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>

namespace zanvi::channel::desktop_vless {
namespace {

// The words the app already reads from hosts in the field: they must never change.
TEST(DesktopVlessErrorCodes, KeepTheirWordsAndReadBack) {
  const struct {
    ErrorCode code;
    std::string_view word;
  } rows[] = {
      {ErrorCode::badArgs, "bad_args"},
      {ErrorCode::needsAdmin, "needs_admin"},
      {ErrorCode::configWriteFailed, "config_write_failed"},
      {ErrorCode::coreStartFailed, "core_start_failed"},
      {ErrorCode::serviceUnavailable, "service_unavailable"},
      {ErrorCode::tunStartFailed, "tun_start_failed"},
      {ErrorCode::helperFailed, "helper_failed"},
  };
  std::set<std::string_view> words;
  for (const auto& row : rows) {
    EXPECT_EQ(wireCode(row.code), row.word);
    EXPECT_EQ(errorCodeOf(row.word), row.code) << row.word;
    words.insert(row.word);
  }
  // A word added to kErrorCodeWords without a row above makes the counts differ.
  EXPECT_EQ(words.size(), kErrorCodeWords.size());
  // Near misses: the lookup must not fold case, trim the trailing space or accept "helper", a mere
  // prefix of helper_failed.
  for (std::string_view unknown : {"", "Needs_Admin", "needs_admin ", "helper"}) {
    EXPECT_EQ(errorCodeOf(unknown), std::nullopt) << unknown;
  }
}

}  // namespace
}  // namespace zanvi::channel::desktop_vless
