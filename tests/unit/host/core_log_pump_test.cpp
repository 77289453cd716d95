/*
 * Follows a growing log file with CoreLogPump, which remembers its offset and any unfinished line
 * between calls. Each test writes the file, pumps it and compares the lines handed to the
 * callback.
 */
#include "host/desktop_vless/core_log_pump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "unit/host/test_home.h"

namespace zanvi::host {
namespace {

class CoreLogPumpTest : public ::testing::Test {
 protected:
  std::string path_ = zanvi::testing::TestHome::instance().root() + "/core.log";
  void write(const std::string& text, bool append = false) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next pump.
    std::ofstream(path_, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
  }
  std::vector<std::string> pump() {
    std::vector<std::string> lines;
    pump_.pump(path_, [&](std::string line) { lines.push_back(std::move(line)); });
    return lines;
  }
  CoreLogPump pump_;
};

TEST_F(CoreLogPumpTest, PumpSendsCompleteLinesAndKeepsTheRest) {
  write("one\r\n\n   \ntwo  \npart");
  EXPECT_EQ(pump(), (std::vector<std::string>{"one", "two"}));
  // "part" has no line feed yet, so it is held back until "ial" completes it.
  EXPECT_TRUE(pump().empty());
  write("ial\nthree\n", true);
  EXPECT_EQ(pump(), (std::vector<std::string>{"partial", "three"}));
}

TEST_F(CoreLogPumpTest, PumpSendsAtMostThirtyLinesAndDropsTheRest) {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  write(text);
  auto lines = pump();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 29");
  write("later\n", true);
  EXPECT_EQ(pump(), (std::vector<std::string>{"later"}));
}

TEST_F(CoreLogPumpTest, PumpSkipsAheadOnALargeJumpAndRestartsAfterTruncation) {
  write("x\n");
  pump();
  // 200 000 new bytes: the first 134 464 are skipped, the last 65 536 read.
  std::string big(199999, 'a');
  big[134464 + 10] = '\n';  // ten bytes after the skip point
  big += "\n";
  // The file is rewritten, but it is longer than the old offset of 2, so it looks like growth.
  write("x\n" + big);
  auto lines = pump();
  EXPECT_EQ(pump_.offset(), 200002u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(10, 'a'));  // the cut line, forwarded as if whole
  EXPECT_EQ(lines[1].size(), 200001u - (2 + 134464 + 10 + 1));

  // Eight bytes are fewer than the offset of 200002, which tells the pump to start again from
  // zero.
  write("new run\n");  // truncated by a new launch
  EXPECT_EQ(pump(), (std::vector<std::string>{"new run"}));
}

}  // namespace
}  // namespace zanvi::host
