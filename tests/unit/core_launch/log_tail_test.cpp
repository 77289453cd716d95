#include "core_launch/log_tail.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_launch/child_launch.h"
#include "os/child_process.h"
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

std::string fixture(const char* name) {
  std::ifstream in(std::string(ZANVI_SOURCE_DIR "/tests/fixtures/core-log/") + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The rest of a Go crash dump: every other goroutine's stack, far more than a log tail holds.
std::string otherGoroutines() {
  std::string dump;
  for (int i = 2; i < 200; ++i) {
    dump += "\ngoroutine " + std::to_string(i) + " gp=0xc000 m=nil [chan receive]:\n" +
            "github.com/sagernet/sing/common.(*Worker).run(0xc0001)\n" +
            "\t/root/go/pkg/mod/github.com/sagernet/sing/common/worker.go:57 +0x65\n";
  }
  return dump;
}

// The lines the real core's crash reports begin with (the fixtures), told apart.
TEST(CrashReport, LinesOfTheRealCoresReportsAreTold) {
  const std::vector<std::string> quit = linesOf(fixture("crash-sigquit.log"));
  EXPECT_FALSE(IsCrashHeader(quit[0]));  // an ordinary error line before it
  EXPECT_TRUE(IsCrashHeader(quit[1]));
  EXPECT_FALSE(IsCrashFrame(quit[2]));  // PC=…
  EXPECT_FALSE(IsCrashFrame(quit[4]));  // goroutine 0 …
  EXPECT_TRUE(IsCrashFrame(quit[5]));
  EXPECT_EQ(CrashFrameFunction(quit[5]), "runtime.futex");
  EXPECT_EQ(CrashFrameLocation(quit[6]), "runtime/sys_linux_amd64.s:569");
  const std::vector<std::string> fatal = linesOf(fixture("crash-fatal-error.log"));
  EXPECT_TRUE(IsCrashHeader(fatal[0]));
  EXPECT_FALSE(IsCrashFrame(fatal[2]));  // runtime stack:
  EXPECT_TRUE(IsCrashFrame(fatal[3]));
  EXPECT_EQ(CrashFrameFunction(fatal[5]), "runtime.(*pageAlloc).sysInit");
  for (const char* line : {"panic: runtime error: index out of range", "SIGSEGV: segmentation"}) {
    EXPECT_TRUE(IsCrashHeader(line)) << line;
  }
  for (const char* line : {"SIG: x", "SIGQUIT quit", " panic: x", "FATAL[0000] panic: x"}) {
    EXPECT_FALSE(IsCrashHeader(line)) << line;
  }
}

// A core that crashes at start: its log is one long dump, whose tail alone would say nothing
// of what went wrong. The head (first line, first frame, its place) comes first.
TEST(CrashReport, TheTailOfALongDumpKeepsTheReportsHead) {
  const test::TempFolder folder;
  const std::string path = folder / "core.log";
  struct Case {
    const char* fixture;
    std::string head;
  };
  const Case cases[] = {
      {"crash-fatal-error.log",
       "fatal error: failed to reserve page summary memory\n"
       "runtime.throw({0x19cacd5?, 0x4000000?})\n\truntime/panic.go:1229\n…\n"},
      {"crash-sigquit.log",
       "SIGQUIT: quit\nruntime.futex(0x2b1b098, 0x80, 0x0, 0x0, 0x0, 0x0)\n"
       "\truntime/sys_linux_amd64.s:569\n…\n"},
  };
  for (const Case& c : cases) {
    const std::string log = fixture(c.fixture) + otherGoroutines();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
    const std::string text = ReadCleanTail(path);
    EXPECT_EQ(text.substr(0, c.head.size()), c.head) << c.fixture;
    EXPECT_LE(text.size(), core::kLogTailBytes) << c.fixture;
    EXPECT_TRUE(log.ends_with(text.substr(c.head.size()) + "\n")) << "the rest is the tail";
    EXPECT_EQ(CrashHead(log) + "\n…\n", c.head) << c.fixture;
  }
  // A report that fits in the tail is quoted as it is, once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << fixture("crash-fatal-error.log");
  EXPECT_EQ(ReadCleanTail(path), fixture("crash-fatal-error.log").substr(0, 462));
  EXPECT_EQ(CrashHead("FATAL[0000] start service: bind: address in use\n"), "");
}

#ifndef _WIN32
// The start-up failure text the host and the service give for a core that crashed within its
// start-up wait names the crash, not the dump's last goroutine.
TEST(CrashReport, AStartUpFailureTextKeepsTheCrashHead) {
  const test::TempFolder folder;
  const std::string dump = folder / "dump.txt";
  std::ofstream(dump, std::ios::binary) << fixture("crash-fatal-error.log") + otherGoroutines();
  os::ChildProcess record;
  const LaunchOutcome outcome =
      LaunchChild("/bin/sh", {"-c", "cat '" + dump + "'; exit 2"}, folder.path().string(),
                  folder / "core.log", std::chrono::milliseconds(5000), record);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(
      outcome.failure.starts_with("sh завершился сразу после запуска (код 2).\n"
                                  "fatal error: failed to reserve page summary memory\n"
                                  "runtime.throw("))
      << outcome.failure;
}
#endif

}  // namespace
}  // namespace zanvi::core_launch
