#include "core_launch/log_tail.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "unit/os/temp_folder.h"

namespace zanvi::core_launch {
namespace {

TEST(LogTail, CleanTailDropsEscapesCarriageReturnsAndTheCutLine) {
  const test::TempFolder folder;
  const std::string path = folder / "core.log";
  struct Case {
    const char* name;
    std::string content;
    std::size_t limit;
    std::string expected;
  };
  const std::string longEscape = "\x1b[" + std::string(14, '1') + "m";  // "m" 16 bytes on
  const Case cases[] = {
      {"colours and CR", "\x1b[31mFATAL\x1b[0m[0000] bind: in use\r\n\n  \n", 1500,
       "FATAL[0000] bind: in use"},
      {"escape too long is kept", longEscape + "x", 1500, longEscape + "x"},
      {"cut first line", "first line\nsecond\nthird\n", 12, "third"},
      {"cut without line feed keeps all", "abcdefghij", 5, "fghij"},
      {"empty", "", 1500, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(ReadCleanTail(path, c.limit), c.expected) << c.name;
  }
  EXPECT_EQ(ReadCleanTail(path + ".missing"), "");
}

}  // namespace
}  // namespace zanvi::core_launch
