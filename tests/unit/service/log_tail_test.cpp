/*
 * Writes a log to a temporary file, reads back its last bytes with readLogTail and compares the
 * cleaned text. Each table row gives the file content, the byte limit and the expected tail, and
 * the fixture creates and removes the file around it.
 */
#include "service/log_tail.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zanvi::service {
namespace {

struct TailCase {
  const char* name;
  std::string log;
  std::size_t limit;
  std::string tail;
};

class LogTail : public ::testing::TestWithParam<TailCase> {
 protected:
  // mkstemp creates the file and opens it. Only the name is needed, so the descriptor is closed
  // and the test writes the file anew.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zanvi-tail-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    path = pattern;
  }
  void TearDown() override { std::filesystem::remove(path); }
  std::string path;
};

TEST_P(LogTail, CleansTheLastBytes) {
  const TailCase& c = GetParam();
  std::ofstream(path, std::ios::binary) << c.log;
  EXPECT_EQ(readLogTail(path, c.limit), c.tail);
}

const std::string kEsc = "\x1b";

// In the cut case the file has 24 bytes and the last 12 are "econd\nthird\n"; dropping the partial
// line leaves "third". For escapes the distance counts from the escape byte: with 13 digits the m
// is at offset 15 and the sequence goes, with 14 it is at 16 and the text stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogTail,
    ::testing::Values(
        TailCase{"whole small file", "one\ntwo\n", 1500, "one\ntwo"},
        TailCase{"empty file", "", 1500, ""},
        TailCase{"cut file starts after the first line feed", "first line\nsecond\nthird\n", 12,
                 "third"},
        TailCase{"cut file without a line feed keeps all", "abcdefghijklmnop", 5, "lmnop"},
        TailCase{"exactly the limit is not cut", "ab\ncd", 5, "ab\ncd"},
        TailCase{"carriage returns go", "a\r\nb\r\n", 1500, "a\nb"},
        TailCase{"colour codes go", kEsc + "[31mERROR" + kEsc + "[0m boom", 1500, "ERROR boom"},
        TailCase{"an escape whose m is 15 bytes on goes", kEsc + "[1234567890123m!", 1500, "!"},
        TailCase{"an escape whose m is further stays", kEsc + "[12345678901234m!", 1500,
                 kEsc + "[12345678901234m!"},
        TailCase{"an escape without [ stays", kEsc + "Xm", 1500, kEsc + "Xm"},
        TailCase{"trailing spaces and line feeds go", "end \n \n\n", 1500, "end"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "empty file"
      // becomes "empty_file". The results must stay distinct.
      std::string name = info.param.name;
      for (auto& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

TEST(LogTailFile, AMissingFileGivesNothing) {
  EXPECT_EQ(readLogTail("/nonexistent/zanvi/sing-box.log"), "");
}

}  // namespace
}  // namespace zanvi::service
