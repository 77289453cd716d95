// Starting cores as hidden children: the log through the inherited-handle
// list, the start-up wait, early exits, missing programs, stopping, and the
// kill-on-close job.

#include <windows.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "core_launch/child_launch.h"
#include "os/folders.h"
#include "win32/win_test_support.h"

namespace zanvi::core_launch {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::TempFolder;
using test::utf8;

// Plays the part of the core: its first argument picks the behaviour a test needs, such as stay,
// cwd or fail.
const std::string kHelper = test::besideTest(ZANVI_TEST_HELPER_PROGRAM);

TEST(LaunchChild, SurvivorRunsWithItsOutputInTheTruncatedLog) {
  TempFolder temp;
  // The log is filled with 4096 x characters before the launch, so a log that was appended to, or
  // only written over from its start, would still hold some.
  const std::string log = temp / "core.log";
  { std::ofstream(std::filesystem::path(os::win32::widen(log))) << std::string(4096, 'x'); }
  os::ChildProcess record;
  const auto started = std::chrono::steady_clock::now();
  const LaunchOutcome outcome =
      LaunchChild(kHelper, {"stay"}, utf8(temp.path()), log, 1000ms, record);
  // Taken right after the launch so that the checks do not count. The bound below leaves 100 ms of
  // slack under the 1000 ms asked for.
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(outcome.ok) << outcome.failure;
  EXPECT_TRUE(record.running());
  // A survivor is only known after the whole start-up wait.
  EXPECT_GE(waited, 900ms);
  const std::string content = readFile(log);
  EXPECT_NE(content.find("core out"), std::string::npos) << content;
  EXPECT_NE(content.find("core err"), std::string::npos) << content;
  EXPECT_EQ(content.find('x'), std::string::npos) << "the old log was not truncated";

  // The pid is read while the record still holds the child. After StopChild the record alone would
  // not prove that the process is gone, so its end is checked by pid.
  const DWORD pid = record.pid();
  StopChild(record);
  EXPECT_FALSE(record.running());
  EXPECT_TRUE(test::processEnds(pid, 5000ms));
}

TEST(LaunchChild, ChildRunsInTheGivenFolder) {
  TempFolder temp;
  const std::string log = temp / "cwd.log";
  os::ChildProcess record;
  // The outcome is not looked at, as only the folder the child wrote to its log matters here.
  LaunchChild(kHelper, {"cwd"}, utf8(temp.path()), log, 2000ms, record);
  std::string content = readFile(log);
  // Takes off the line ending, CR LF or LF, which would otherwise count as part of the path.
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
    content.pop_back();
  }
  EXPECT_TRUE(os::samePath(content, utf8(temp.path()))) << content;
}

TEST(LaunchChild, EarlyExitReportsItsCodeAndTheCleanedTail) {
  TempFolder temp;
  const std::string log = temp / "core.log";
  os::ChildProcess record;
  // 3221225781 is above 2147483647, the largest signed 32-bit value, so the text expected below
  // also shows that the exit code stays unsigned. Read as signed it would print as -1073741515.
  const LaunchOutcome outcome =
      LaunchChild(kHelper, {"fail", "3221225781"}, utf8(temp.path()), log, 1000ms, record);
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(record.running());
  const std::string name = ProgramName(kHelper);
  // The failure is one text: the program's name and exit code on the first line, then the last
  // lines of the log.
  EXPECT_EQ(outcome.failure, name +
                                 " завершился сразу после запуска (код 3221225781).\n"
                                 "INFO starting\n"
                                 "FATAL listen tcp 127.0.0.1:20808: bind: address in use");
}

TEST(LaunchChild, MissingProgramAndUnwritableLogHaveTheirOwnTexts) {
  TempFolder temp;
  os::ChildProcess record;
  const std::string missing = temp / "zanvivpn-core.exe";
  // The message names only the last part of the path, without the folder.
  LaunchOutcome outcome =
      LaunchChild(missing, {}, utf8(temp.path()), temp / "core.log", 1000ms, record);
  EXPECT_EQ(outcome.failure,
            "zanvivpn-core.exe не найден рядом с приложением — переустановите Zanvi VPN.");

  // The folder does not exist, so creating the log fails with Windows error 3,
  // ERROR_PATH_NOT_FOUND, which the message quotes. No child may be left running without its log.
  const std::string badLog = temp / "no-such-folder\\core.log";
  outcome = LaunchChild(kHelper, {"stay"}, utf8(temp.path()), badLog, 1000ms, record);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.failure, "Не удалось создать лог " + badLog + " (код 3).");
  EXPECT_FALSE(record.running());
}

TEST(LaunchChild, OnlyTheLogHandleIsInherited) {
  TempFolder temp;
  // TRUE makes the event inheritable, so a child started with plain handle inheritance would
  // receive it. Without this the test would pass whatever LaunchChild did.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  os::win32::Handle event(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const std::string log = temp / "handle.log";
  os::ChildProcess record;
  // An inherited handle has the same value in the child as in the parent, so passing the number is
  // enough for the helper to look for it.
  LaunchChild(kHelper, {"handle", std::to_string(reinterpret_cast<std::uintptr_t>(event.get()))},
              utf8(temp.path()), log, 2000ms, record);
  std::string seen;
  // Carriage returns are dropped so that CR LF and LF output compare alike.
  for (const char c : readFile(log)) {
    if (c != '\r') {
      seen += c;
    }
  }
  // Only this one answer under Wine is skipped; an empty log or other text still fails there.
  if (seen == "inherited\n" && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine passes every inheritable handle to a child and ignores "
                    "PROC_THREAD_ATTRIBUTE_HANDLE_LIST";
  }
  EXPECT_EQ(seen, "not inherited\n");
}

TEST(ChildProcess, JobEndsTheChildWhenItsParentEnds) {
  TempFolder temp;
  const std::string pidFile = temp / "child.pid";
  // Three processes take part: this test, the helper as parent, and the child it starts. The
  // parent has to end by itself with code 0, leaving the child's pid in pidFile, before that file
  // is read.
  const auto run =
      test::runProgram(kHelper, {"spawn-and-vanish", temp / "child.log", pidFile}, 10000ms);
  ASSERT_EQ(run.exitCode, 0u) << run.errorOutput;
  const std::string pidText = readFile(pidFile);
  const DWORD pid = static_cast<DWORD>(std::stoul(pidText));
  // Pid 0 is never a started child, so waiting for its end would prove nothing.
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(test::processEnds(pid, 5000ms)) << "the child outlived its parent";
}

}  // namespace
}  // namespace zanvi::core_launch
