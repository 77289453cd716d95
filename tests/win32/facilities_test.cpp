// The smaller Win32 facilities: the instance mutexes, the data folders and
// path rules, image paths, a background thread's priority, the run-once value
// and the elevated run.

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "os/child_process.h"
#include "os/elevation.h"
#include "os/folders.h"
#include "os/instance_lock.h"
#include "os/process_info.h"
#include "os/run_once.h"
#include "os/thread_priority.h"
#include "win32/win_test_support.h"

namespace zanvi::os {
namespace {

using namespace std::chrono_literals;

const std::string kHelper = test::besideTest(ZANVI_TEST_HELPER_PROGRAM);

TEST(InstanceLock, FirstHolderWinsAndBothNamespacesAreTaken) {
  // The pid keeps test processes that run at the same time from taking each other's name.
  const std::string name = "ZanviVPN-Test-" + std::to_string(::GetCurrentProcessId());
  auto first = InstanceLock::acquire(name);
  ASSERT_TRUE(first.has_value());
  // The same thread asks again and is still refused. A Windows mutex lets its owner wait on it
  // repeatedly, so the lock cannot rest on waiting alone.
  EXPECT_FALSE(InstanceLock::acquire(name).has_value());
  // The plain name is seen within the session, the Global one from every session. Both are opened
  // while first is alive, because a named mutex goes away with its last handle.
  for (const std::wstring& mutex : {win32::widen(name), L"Global\\" + win32::widen(name)}) {
    win32::Handle opened(::OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str()));
    EXPECT_TRUE(opened) << win32::narrow(mutex);
  }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // Saves the old value before setting the new one; a null value removes the variable. The name is
  // kept as a pointer and not copied, so it must outlive the object, as a string literal does.
  ScopedVariable(const wchar_t* name, const std::wstring* value) : name_(name) {
    wchar_t old[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, old, 4096);
    // The call returns 0 when it has nothing to give and the size it needs when the buffer is too
    // small. Only a length from 1 to 4095 means that old holds the text, and that length leaves
    // out the terminator.
    if (length > 0 && length < 4096) {
      old_ = std::wstring(old, length);
      hadOld_ = true;
    }
    ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, hadOld_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool hadOld_ = false;
};

TEST(Folders, DataFoldersComeFromTheEnvironmentAndAreCreated) {
  test::TempFolder temp;
  const std::wstring base = (temp.path() / "Local").wstring();
  {
    // The inner block ends the override, so the old value is back before the next case sets its
    // own.
    ScopedVariable local(L"LOCALAPPDATA", &base);
    const std::string folder = localDataFolder();
    EXPECT_TRUE(samePath(folder, test::utf8(temp.path() / "Local" / "ZanviVPN"))) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "Local" / "ZanviVPN"));
  }
  // 303 characters, more than MAX_PATH (260). Such a value must give the current folder and not a
  // path cut short.
  const std::wstring tooLong = L"C:\\" + std::wstring(300, L'a');
  {
    ScopedVariable local(L"LOCALAPPDATA", &tooLong);
    EXPECT_EQ(localDataFolder(), ".");
  }
  const std::wstring profile = (temp.path() / "Profile").wstring();
  {
    // With APPDATA removed, USERPROFILE is the fallback, and ZanviVPN is expected directly under
    // it.
    ScopedVariable roaming(L"APPDATA", nullptr);
    ScopedVariable user(L"USERPROFILE", &profile);
    EXPECT_TRUE(samePath(roamingDataFolder(), test::utf8(temp.path() / "Profile" / "ZanviVPN")));
  }
}

TEST(Folders, PathsSplitOnEitherSeparatorAndCompareWithoutCase) {
  EXPECT_EQ(parentFolder("C:\\Program Files\\Zanvi VPN\\zanvivpn.exe"),
            "C:\\Program Files\\Zanvi VPN");
  // Either separator ends the folder part, and the ones that remain are not converted.
  EXPECT_EQ(parentFolder("C:/x/y.exe"), "C:/x");
  EXPECT_EQ(parentFolder("zanvivpn.exe"), ".");
  EXPECT_EQ(joinPath("C:\\data", "core.log"), "C:\\data\\core.log");
  EXPECT_TRUE(samePath("C:\\Program Files\\Zanvi VPN", "c:\\PROGRAM FILES\\zanvi vpn"));
  // Cyrillic letters must match across case too, which an ASCII-only comparison would miss.
  EXPECT_TRUE(samePath("C:\\Данные", "c:\\данные"));
  // One path is the beginning of the other, so a comparison by prefix would wrongly accept it.
  EXPECT_FALSE(samePath("C:\\Program Files\\Zanvi VPN", "C:\\Program Files\\Zanvi VPN2"));
}

TEST(ProcessInfo, ImagePathsOfThisProcessAndAChild) {
  // Only the folders are compared: the test and the helper are different programs built side by
  // side.
  EXPECT_TRUE(samePath(parentFolder(currentExecutablePath()), parentFolder(kHelper)));
  test::TempFolder temp;
  auto spawned = ChildProcess::spawn({kHelper, {"stay"}, test::utf8(temp.path()), temp / "log"});
  ASSERT_TRUE(std::holds_alternative<ChildProcess>(spawned));
  auto& child = std::get<ChildProcess>(spawned);
  const auto image = processImagePath(child.pid());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(samePath(*image, kHelper)) << *image;
  child.stop();
  // Pid 0 is the system idle process, which cannot be opened, so there is no path to give.
  EXPECT_EQ(processImagePath(0), std::nullopt);
}

TEST(ThreadPriority, LowersTheCallingThreadOnly) {
  const int before = GetThreadPriority(GetCurrentThread());
  int lowered = before;
  // A separate thread takes the lowered priority with it when it ends. The join comes before
  // lowered is read, so the plain int is not shared between two running threads.
  std::thread([&] {
    lowerCurrentThreadPriority();
    lowered = GetThreadPriority(GetCurrentThread());
  }).join();
  EXPECT_EQ(lowered, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), before);
}

TEST(RunOnce, ValueIsWrittenFoundAndRemoved) {
  // The entry goes into the real run-once key of the machine, so its name carries the pid. The
  // delete below is both a check and the clean-up, and a second delete finds nothing and says
  // false.
  const std::string entry = "ZanviVPN-Test-" + std::to_string(::GetCurrentProcessId());
  ASSERT_TRUE(
      setRunOnce(entry, "C:\\Program Files\\Zanvi VPN\\zanvivpn.exe", {"--clear-stale-proxy"}));
  EXPECT_TRUE(runOnceExists(entry));
  EXPECT_TRUE(deleteRunOnce(entry));
  EXPECT_FALSE(runOnceExists(entry));
  EXPECT_FALSE(deleteRunOnce(entry));
}

TEST(Elevation, ElevatedRunReportsTheExitCodeOrTheTimeOut) {
  if (!test::runningUnderWine()) {
    GTEST_SKIP() << "would show the elevation prompt: run under Wine, which runs the program "
                    "without asking";
  }
  // The 30 seconds are only an upper limit; the helper is told to exit with 7, and that number
  // must come back.
  const ElevatedRun run = runElevated(kHelper, {"fail", "7"}, 30000ms);
  EXPECT_EQ(run.outcome, ElevatedRun::Outcome::finished);
  EXPECT_EQ(run.exitCode, 7);
  // A program that never started is told apart from one that ran and returned an error code.
  const ElevatedRun missing =
      runElevated(test::besideTest("no-such-program.exe"), {"install"}, 30000ms);
  EXPECT_EQ(missing.outcome, ElevatedRun::Outcome::failedToStart);
  // Still running at the limit: no exit code, least of all STILL_ACTIVE. It is
  // left running and ends by itself a little later.
  const ElevatedRun running = runElevated(kHelper, {"linger", "3000"}, 200ms);
  EXPECT_EQ(running.outcome, ElevatedRun::Outcome::timedOut);
  EXPECT_EQ(running.exitCode, std::nullopt);
}

}  // namespace
}  // namespace zanvi::os
