/*
 * Runs real shell scripts and small programs through ChildProcess and checks what a caller can
 * observe: exit codes, log content and mode, inherited descriptors, failing spawn steps and the
 * ways a child ends. The helpers read /proc to tell a running process from a zombie or a reaped
 * one, and a separate tracer process can hold a child's end back from its parent. Tests with a
 * script that ignores SIGTERM wait for a sign that its trap is set before they call stop(). Pids
 * are copied out first, since pid() reads 0 once the child is stopped.
 */
#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "unit/os/temp_folder.h"

namespace zanvi::os {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::TempFolder;

// A failed spawn is recorded without ending the test, and the caller gets an empty ChildProcess,
// so a test that goes on to use the child has to cope with one that is not running.
ChildProcess spawnShell(const std::string& script, const std::string& log,
                        const std::string& folder = "/") {
  auto result = ChildProcess::spawn({"/bin/sh", {"-c", script}, folder, log});
  if (auto* error = std::get_if<SpawnError>(&result)) {
    ADD_FAILURE() << "spawn failed at stage " << static_cast<int>(error->stage) << " code "
                  << error->systemCode;
    return {};
  }
  return std::move(std::get<ChildProcess>(result));
}

bool processGone(pid_t pid) {
  // Gone or a zombie nobody has reaped yet: either way it runs no more.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows the program name, as in "123 (sh) Z 1". The name may itself hold
  // spaces or parentheses, so the search is for the last ')': here index 7, with the state two
  // further on at 9.
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (content.empty()) {
    return true;
  }
  const auto close = content.rfind(')');
  return close != std::string::npos && content.compare(close + 2, 1, "Z") == 0;
}

// Looks once before it checks the clock, so a process that is already gone gives true even with a
// limit of zero.
bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!processGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(ChildProcess, OutputAndErrorGoToTheTruncatedLogAndInputIsEmpty) {
  TempFolder temp;
  const auto log = temp / "core.log";
  { std::ofstream(log) << "left over from the previous launch, much longer than the new one\n"; }
  // cat copies its input until the end, so an input that stayed open would hold the script there
  // and waitForExit would run out of time. pwd shows the working folder in the same log.
  auto child = spawnShell("cat; echo out; echo err >&2; pwd; exit 3", log, temp.path().string());
  ASSERT_TRUE(child.running());
  EXPECT_EQ(child.waitForExit(5s), 3);
  EXPECT_TRUE(child.running()) << "an ended child stays recorded until stop()";
  EXPECT_EQ(child.waitForExit(0ms), 3) << "the exit code stays readable";
  // The comparison is exact: without truncation the tail of the longer old line would still follow
  // the new text.
  EXPECT_EQ(readFile(log), "out\nerr\n" + temp.path().string() + "\n");
  child.stop();
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.pid(), 0u);
}

// A log names what the core did: its owner's alone, also when an older one was readable. A
// log that is not a file (output thrown away into a device or a FIFO) keeps its mode.
TEST(ChildProcess, TheLogIsTheOwnersAloneAndOnlyAFileIsNarrowed) {
  TempFolder temp;
  const auto log = temp / "core.log";
  { std::ofstream(log) << "old\n"; }
  // The mode passed when a file is opened applies only to a file being created, so an existing
  // readable log needs a narrowing step of its own.
  ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
  auto child = spawnShell("echo new", log);
  EXPECT_EQ(child.waitForExit(5s), 0);
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Shows that the file is not there yet, so the mode read further down is the one the spawn gave
  // it.
  ASSERT_EQ(::stat((temp / "fresh.log").c_str(), &info), -1);
  auto fresh = spawnShell("true", temp / "fresh.log");
  EXPECT_EQ(fresh.waitForExit(5s), 0);
  ASSERT_EQ(::stat((temp / "fresh.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  const auto fifo = temp / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO for reading blocks until somebody opens it for writing, so the reader needs its
  // own thread. It ends when the last write end is closed, hence the join after the child has
  // exited.
  std::thread reader([&fifo] {
    std::ifstream drain(fifo);
    std::string rest{std::istreambuf_iterator<char>(drain), {}};
  });
  auto piped = spawnShell("echo into the fifo", fifo);
  EXPECT_EQ(piped.waitForExit(5s), 0);
  piped.stop();
  reader.join();
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "a FIFO given as the log was narrowed";
}

TEST(ChildProcess, SignalDeathReadsAs128PlusSignal) {
  TempFolder temp;
  // $$ is the shell's own pid, so the child kills itself with signal 9 and the code reads 128 + 9
  // = 137.
  auto child = spawnShell("kill -9 $$", temp / "log");
  EXPECT_EQ(child.waitForExit(5s), 128 + SIGKILL);
}

TEST(ChildProcess, InheritsOnlyTheStandardDescriptors) {
  TempFolder temp;
  // A descriptor this process opened without close-on-exec must not leak.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  // $$ names the spawned process itself, so the listing shows what it holds: input, output and
  // error as 0, 1 and 2, one per line because the output is no terminal.
  auto child = spawnShell("ls /proc/$$/fd", temp / "log");
  EXPECT_EQ(child.waitForExit(5s), 0);
  ::close(leaky);
  EXPECT_EQ(readFile(temp / "log"), "0\n1\n2\n");
}

TEST(ChildProcess, ReportsTheFailingStep) {
  TempFolder temp;
  struct Case {
    const char* name;
    SpawnRequest request;
    SpawnError::Stage stage;
    int code;
  };
  const Case cases[] = {
      {"missing program",
       {temp / "nope", {}, "/", temp / "log"},
       SpawnError::Stage::create,
       ENOENT},
      {"log folder missing",
       {"/bin/true", {}, "/", temp / "no/such/log"},
       SpawnError::Stage::createLog,
       ENOENT},
      {"working folder missing",
       {"/bin/true", {}, temp / "gone", temp / "log"},
       SpawnError::Stage::create,
       ENOENT},
      {"a link where the log goes",
       {"/bin/true", {}, "/", temp / "linked.log"},
       SpawnError::Stage::createLog,
       ELOOP},
  };
  // The link has to exist before the loop starts. Its target does not, so a spawn that followed
  // the link would not meet the expected ELOOP.
  ASSERT_EQ(::symlink((temp / "elsewhere").c_str(), (temp / "linked.log").c_str()), 0);
  for (const auto& c : cases) {
    auto result = ChildProcess::spawn(c.request);
    ASSERT_TRUE(std::holds_alternative<SpawnError>(result)) << c.name;
    EXPECT_EQ(std::get<SpawnError>(result).stage, c.stage) << c.name;
    EXPECT_EQ(std::get<SpawnError>(result).systemCode, c.code) << c.name;
  }
}

TEST(ChildProcess, StopEndsEvenAChildThatIgnoresTerminate) {
  TempFolder temp;
  // exec replaces the shell, so the recorded pid is that of sleep, and SIGTERM reaches it directly
  // with no shell in between.
  auto polite = spawnShell("exec sleep 60", temp / "a");
  auto stubborn = spawnShell("trap '' TERM; echo ready; while :; do :; done", temp / "b");
  // Wait until the trap is in place, or SIGTERM would arrive before it.
  for (int i = 0; i < 500 && readFile(temp / "b").empty(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  const auto politePid = static_cast<pid_t>(polite.pid());
  const auto stubbornPid = static_cast<pid_t>(stubborn.pid());
  polite.stop(2s);
  stubborn.stop(200ms);
  EXPECT_FALSE(polite.running());
  EXPECT_FALSE(stubborn.running());
  EXPECT_TRUE(processGone(politePid));
  EXPECT_TRUE(processGone(stubbornPid));
  // processGone also accepts a zombie, but signal 0 still succeeds on one. Only a reaped pid gives
  // -1 here.
  EXPECT_EQ(::kill(stubbornPid, 0), -1) << "the child is reaped, not left a zombie";
}

// Stricter than processGone: a zombie keeps its /proc entry until its parent has waited for it.
bool reaped(pid_t pid) {
  return ::access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
}

std::string commandOf(pid_t pid) {
  return readFile("/proc/" + std::to_string(pid) + "/comm");
}

// Another process that attaches to `pid` as its tracer and never waits for
// it: the child's end stays invisible to its parent until the tracer goes.
class Tracer {
 public:
  // Two pipes link the processes: seized carries one byte back to say whether the attach worked,
  // and hold keeps the tracer blocked until this side closes its end. A tracer that could not
  // attach still waits there, so release() serves both outcomes.
  explicit Tracer(pid_t pid) {
    int seized[2];
    int hold[2];
    if (::pipe2(seized, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = ::fork();
    // The tracer must drop its own copy of the write end of hold, or its read below would never
    // see the end of the pipe.
    if (pid_ == 0) {
      ::close(seized[0]);
      ::close(hold[1]);
      // PTRACE_SEIZE attaches without stopping the target, so the child goes on sleeping as
      // before.
      const char ok = ::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 ? 1 : 0;
      [[maybe_unused]] auto sent = ::write(seized[1], &ok, 1);
      char byte;
      [[maybe_unused]] auto got = ::read(hold[0], &byte, 1);  // until released
      ::_exit(0);
    }
    ::close(seized[1]);
    ::close(hold[0]);
    release_ = hold[1];
    char ok = 0;
    // Blocks until the tracer has reported. This side has closed its write end by now, so a tracer
    // that died early reads as 0 bytes, not as an endless wait.
    attached_ = pid_ > 0 && ::read(seized[0], &ok, 1) == 1 && ok == 1;
    ::close(seized[0]);
  }
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;
  ~Tracer() { release(); }
  bool attached() const { return attached_; }
  // Closing the pipe ends the tracer's read, so it exits, which detaches it from the child, and it
  // is then reaped. Resetting release_ lets the destructor follow an explicit call without closing
  // or waiting twice.
  void release() {
    if (release_ >= 0) {
      ::close(release_);
      release_ = -1;
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool attached_ = false;
};

TEST(ChildProcess, StopKeepsToItsLimitAndTheChildIsReapedEvenWhenItEndsLater) {
  struct Case {
    const char* name;
    bool traced;  // the child's end is held back past the limit
  };
  const Case cases[] = {{"ignores SIGTERM", false}, {"ignores SIGTERM, held by a tracer", true}};
  TempFolder temp;
  for (const auto& c : cases) {
    // An ignored signal stays ignored across exec, so sleep ignores SIGTERM too.
    auto child = spawnShell("trap '' TERM; exec sleep 60", temp / "log");
    const auto pid = static_cast<pid_t>(child.pid());
    // The exec comes after the trap, so once the name reads "sleep" the trap is certainly set. The
    // kernel ends the name with a line feed.
    for (int i = 0; i < 1000 && commandOf(pid) != "sleep\n"; ++i) {
      std::this_thread::sleep_for(5ms);  // until the trap is set
    }
    std::optional<Tracer> tracer;
    if (c.traced) {
      tracer.emplace(pid);
      if (!tracer->attached()) {
        // The skip leaves the test at once, so the child is ended first, with no grace time.
        child.stop(0ms);
        GTEST_SKIP() << "this system lets no process trace another";
      }
    }
    const auto started = std::chrono::steady_clock::now();
    child.stop();
    // The three seconds above the limit leave room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s) << c.name << ": limit 5 s";
    EXPECT_FALSE(child.running()) << c.name;
    // Until the tracer lets go, the parent cannot see the child's end, so the reaping polled for
    // below can only happen after this.
    if (tracer) {
      tracer->release();
    }
    bool gone = reaped(pid);
    for (int i = 0; i < 500 && !gone; ++i) {
      std::this_thread::sleep_for(10ms);
      gone = reaped(pid);
    }
    EXPECT_TRUE(gone) << c.name << ": left a zombie";
    ::waitpid(pid, nullptr, WNOHANG);
  }
}

TEST(ChildProcess, OutlivesTheThreadThatLaunchedIt) {
  TempFolder temp;
  ChildProcess child;
  // On Linux a parent-death signal is tied to the thread that forked, not to the whole process, so
  // a launch from a thread that ends at once could take the child with it.
  std::thread([&] { child = spawnShell("exec sleep 60", temp / "log"); }).join();
  ASSERT_TRUE(child.running());
  // No value means that the child was still running when the limit passed.
  EXPECT_EQ(child.waitForExit(300ms), std::nullopt);
  child.stop();
}

TEST(ChildProcess, DestructionStopsARunningChild) {
  TempFolder temp;
  pid_t pid;
  {
    auto child = spawnShell("exec sleep 60", temp / "log");
    pid = static_cast<pid_t>(child.pid());
  }
  // The object is gone, so the saved pid is asked. A child that was killed but not reaped would
  // still answer signal 0.
  EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(ChildProcess, DiesWithTheProcessThatStartedIt) {
  TempFolder temp;
  // The helper starts a sleeper, prints its pid to its log and vanishes.
  auto helper = ChildProcess::spawn(
      {ZANVI_TEST_SPAWNER_PROGRAM, {temp / "sleeper.log"}, "/", temp / "helper.log"});
  ASSERT_TRUE(std::holds_alternative<ChildProcess>(helper));
  ASSERT_EQ(std::get<ChildProcess>(helper).waitForExit(10s), 0) << readFile(temp / "helper.log");
  // The helper's output goes to its log, so the log holds the sleeper's pid as text.
  const pid_t grandchild = std::stoi(readFile(temp / "helper.log"));
  ASSERT_GT(grandchild, 0);
  // The sleeper is not this process's own child and cannot be waited for here, so /proc is polled
  // and a zombie counts as gone.
  EXPECT_TRUE(waitUntilGone(grandchild, 5s));
}

}  // namespace
}  // namespace zanvi::os
