/*
 * Checks two ways of reading the core log: ReadCleanTail returns the cleaned end of the file as
 * one string, while CoreLogPump delivers new lines call by call. The tail reader is given the path
 * and a limit each time; the pump carries its position in the fixture's pump_, so the order of
 * writes and pumps matters.
 */
#include "host/desktop_vless/log_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "unit/host/test_home.h"

namespace zanvi::host {
namespace {

class LogFiles : public ::testing::Test {
 protected:
  std::string path_ = zanvi::testing::TestHome::instance().root() + "/core.log";
  void write(const std::string& text, bool append = false) {
    std::ofstream(path_, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
  }
  std::vector<std::string> pump() {
    std::vector<std::string> lines;
    pump_.pump(path_, [&](std::string line) { lines.push_back(std::move(line)); });
    return lines;
  }
  // Each test gets a new fixture and so a pump starting at offset zero.
  CoreLogPump pump_;
};

TEST_F(LogFiles, CleanTailDropsEscapesCarriageReturnsAndTheCutLine) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t limit;
    std::string expected;
  };
  const std::string longEscape = "\x1b[" + std::string(14, '1') + "m";  // "m" 16 bytes on
  // With a limit of 12, the 24-byte text is cut to "econd\nthird\n"; the damaged first line goes
  // and "third" is left. Without a line feed, dropping the cut line would leave nothing, so
  // "fghij" stays.
  const Case cases[] = {
      {"colours and CR", "\x1b[31mFATAL\x1b[0m[0000] bind: in use\r\n\n  \n", 1500,
       "FATAL[0000] bind: in use"},
      {"escape too long is kept", longEscape + "x", 1500, longEscape + "x"},
      {"cut first line", "first line\nsecond\nthird\n", 12, "third"},
      {"cut without line feed keeps all", "abcdefghij", 5, "fghij"},
      {"empty", "", 1500, ""},
  };
  for (const auto& c : cases) {
    write(c.content);
    EXPECT_EQ(ReadCleanTail(path_, c.limit), c.expected) << c.name;
  }
  // A missing file reads as empty rather than as an error.
  EXPECT_EQ(ReadCleanTail(path_ + ".missing"), "");
}

TEST_F(LogFiles, PumpSendsCompleteLinesAndKeepsTheRest) {
  write("one\r\n\n   \ntwo  \npart");
  EXPECT_EQ(pump(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(pump().empty());
  // Appending keeps the file longer than the saved offset, so just the new bytes are read and
  // joined to "part".
  write("ial\nthree\n", true);
  EXPECT_EQ(pump(), (std::vector<std::string>{"partial", "three"}));
}

TEST_F(LogFiles, PumpSendsAtMostThirtyLinesAndDropsTheRest) {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  write(text);
  auto lines = pump();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 29");
  // The limit holds for one call, so a new line gets through on the next.
  write("later\n", true);
  EXPECT_EQ(pump(), (std::vector<std::string>{"later"}));
}

TEST_F(LogFiles, PumpSkipsAheadOnALargeJumpAndRestartsAfterTruncation) {
  write("x\n");
  pump();
  // 200 000 new bytes: the first 134 464 are skipped, the last 65 536 read.
  std::string big(199999, 'a');
  big[134464 + 10] = '\n';  // ten bytes after the skip point
  big += "\n";
  write("x\n" + big);
  auto lines = pump();
  EXPECT_EQ(pump_.offset(), 200002u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(10, 'a'));  // the cut line, forwarded as if whole
  // Of the 65536 bytes read, ten letters and two line feeds are not part of this line, which
  // leaves 65524.
  EXPECT_EQ(lines[1].size(), 200001u - (2 + 134464 + 10 + 1));

  write("new run\n");  // truncated by a new launch
  EXPECT_EQ(pump(), (std::vector<std::string>{"new run"}));
}

}  // namespace
}  // namespace zanvi::host
