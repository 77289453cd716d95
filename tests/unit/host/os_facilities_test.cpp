// The Linux side of the os facilities the host needs, against a private home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "os/elevation.h"
#include "os/folders.h"
#include "os/instance_lock.h"
#include "os/linux/gsettings.h"
#include "os/private_file.h"
#include "os/run_once.h"
#include "os/service_query.h"
#include "os/system_proxy.h"
#include "unit/host/test_home.h"

namespace zanvi::os {
namespace {

using zanvi::testing::readFile;
using zanvi::testing::TestHome;

// One address for http, https and socks, written as scheme=host:port pairs joined by semicolons.
// The text read back from the desktop is compared with this string whole, so the order of the
// schemes counts too.
constexpr std::string_view kServer =
    "http=127.0.0.1:20808;https=127.0.0.1:20808;socks=127.0.0.1:20808";

// Goes through one full cycle on the real settings: values of a user, two refused switches, one
// switch on, one switch off. Each step builds on the state the step before left, so the order of
// the blocks matters.
TEST(SystemProxy, SwitchesGnomeProxyOnAndOffKeepingWhatWasThere) {
  const std::string record = TestHome::instance().root() + "/proxy-before.txt";
  {
    gsettings::Settings root("org.gnome.system.proxy");
    gsettings::Settings http("org.gnome.system.proxy.http");
    ASSERT_TRUE(root.setString("mode", "auto"));
    ASSERT_TRUE(http.setString("host", "proxy\\lan\nx"));
    ASSERT_TRUE(http.setInt("port", 3128));
  }
  // Nothing is changed when what was there cannot be kept.
  EXPECT_EQ(enableSystemProxy(kServer, TestHome::instance().root() + "/missing/proxy-before.txt"),
            ProxyOutcome::failed);
  // A list that cannot be parsed has to fail before any key is written. The mode read from the
  // keyfile afterwards covers both refused calls at once.
  EXPECT_EQ(enableSystemProxy("not a proxy list", record), ProxyOutcome::failed);
  EXPECT_NE(readFile(TestHome::instance().keyfile()).find("mode='auto'"), std::string::npos);

  ASSERT_EQ(enableSystemProxy(kServer, record), ProxyOutcome::ok);
  SystemProxyState state;
  ASSERT_EQ(readSystemProxy(state), ProxyOutcome::ok);
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.server, kServer);
  // Really stored in the backend, where other programs read it.
  std::string keyfile = readFile(TestHome::instance().keyfile());
  EXPECT_NE(keyfile.find("mode='manual'"), std::string::npos) << keyfile;
  EXPECT_NE(keyfile.find("[system/proxy/socks]"), std::string::npos) << keyfile;
  EXPECT_NE(keyfile.find("port=20808"), std::string::npos) << keyfile;
  // The keys the user had set, one line each; the rest held their defaults.
  const std::string kept = readFile(record);
  // The comparison starts after the first line of the record, whose text is not checked here. The
  // remaining lines must come in exactly this order, and keys such as https.host are absent
  // because the user never set them.
  EXPECT_EQ(kept.substr(kept.find('\n') + 1),
            "http.host=proxy\\\\lan\\nx\nhttp.port=3128\nmode=auto\n");
  // Only the permission bits are compared: 0600 lets the owner read and write and gives group and
  // others nothing.
  struct stat st {};
  ASSERT_EQ(stat(record.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(disableSystemProxy(kServer, record), ProxyOutcome::ok);
  ASSERT_EQ(readSystemProxy(state), ProxyOutcome::ok);
  EXPECT_FALSE(state.enabled);
  // Only http appears because https and socks went back to their empty defaults. The host has its
  // real line feed again, and enabled is false since the mode is auto, not manual.
  EXPECT_EQ(state.server, "http=proxy\\lan\nx:3128");
  EXPECT_NE(readFile(TestHome::instance().keyfile()).find("mode='auto'"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(record));
  {
    // All tests in the process share one home, so the keys set at the top are reset here;
    // otherwise a later test would start from this user's proxy.
    gsettings::Settings root("org.gnome.system.proxy");
    gsettings::Settings http("org.gnome.system.proxy.http");
    root.reset("mode");
    http.reset("host");
    http.reset("port");
    gsettings::sync();
  }
}

// The path holds a space, double quotes, a dollar sign and a percent sign, which all need care in
// an Exec line. Quoting puts a backslash before the quote and the dollar, and the string escaping
// of desktop entries doubles that backslash, so $bin is stored as \\$bin. A percent sign would
// start a field code, so 100% becomes 100%%.
TEST(RunOnce, WritesAnAutostartEntryThatQuotesThePath) {
  const std::string program = "/opt/Zanvi \"VPN\"/$bin/100%/zanvivpn";
  ASSERT_TRUE(setRunOnce(kClearProxyRunOnceEntry, program, {"--clear-stale-proxy"}));
  EXPECT_TRUE(runOnceExists(kClearProxyRunOnceEntry));
  std::string entry = readFile(TestHome::instance().autostartEntry());
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"/opt/Zanvi \\\\\"VPN\\\\\"/\\\\$bin/100%%/zanvivpn\" "
                       "\"--clear-stale-proxy\"\n"),
            std::string::npos)
      << entry;
  // The first delete reports that it removed the entry, the second that there was nothing left to
  // remove.
  EXPECT_TRUE(deleteRunOnce(kClearProxyRunOnceEntry));
  EXPECT_FALSE(runOnceExists(kClearProxyRunOnceEntry));
  EXPECT_FALSE(deleteRunOnce(kClearProxyRunOnceEntry));
}

// Both attempts come from the same process, so the lock has to shut out a second holder there as
// well; a lock owned by the process as a whole would let it through. Dropping the first holder
// frees the name at once.
TEST(InstanceLock, OnlyOneHolderAtATime) {
  auto first = InstanceLock::acquire("zanvivpn-test");
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(InstanceLock::acquire("zanvivpn-test").has_value());
  first.reset();
  EXPECT_TRUE(InstanceLock::acquire("zanvivpn-test").has_value());
}

// The lock never lies where another local user could have made it first or could hold it.
// The tests run as root, so "another user" is nobody (65534).
TEST(InstanceLock, NeverUsesAFileOrFolderSomebodyElseControls) {
  constexpr uid_t kNobody = 65534;
  const std::string name = "zanvivpn-lock-test";
  const std::string root = TestHome::instance().root();
  const std::string runtime = root + "/runtime";
  const std::string own = localDataFolder() + "/" + name + ".lock";
  const std::string sharedTmp = "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
  // Stays open beyond the case that sets it, because the flock lasts only as long as the
  // descriptor; it is closed after the loop.
  int heldElsewhere = -1;
  // The preparation is a function and not ready-made state, since the loop has to clear the lock
  // files before each case builds its own.
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> setUp;  // XDG_RUNTIME_DIR; nullopt: unset
    bool acquired;
    std::string lockAt;     // where the lock file lies when taken
    std::string neverMade;  // a path the lock must not create
  };
  const Case cases[] = {
      {"lock file of another user",
       [&]() -> std::optional<std::string> {
         std::ofstream(runtime + "/" + name + ".lock");
         EXPECT_EQ(chown((runtime + "/" + name + ".lock").c_str(), kNobody, kNobody), 0);
         return runtime;
       },
       false, "", ""},
      {"lock file is a link",
       [&]() -> std::optional<std::string> {
         // The link points at a file that does not exist. Opening it with O_CREAT and following
         // the link would create that target, which is why its path is listed as one that must
         // never appear.
         std::filesystem::create_symlink(root + "/link-target", runtime + "/" + name + ".lock");
         return runtime;
       },
       false, "", root + "/link-target"},
      {"runtime folder of another user",
       [&]() -> std::optional<std::string> {
         std::filesystem::create_directories(root + "/foreign");
         EXPECT_EQ(chown((root + "/foreign").c_str(), kNobody, kNobody), 0);
         return root + "/foreign";
       },
       true, own, root + "/foreign/" + name + ".lock"},
      {"runtime folder others may write to",
       [&]() -> std::optional<std::string> {
         std::filesystem::create_directories(root + "/shared");
         // Mode 01777 is that of /tmp. The sticky bit keeps users from deleting each other's
         // files, but anyone could still create the lock file first.
         chmod((root + "/shared").c_str(), 01777);
         return root + "/shared";
       },
       true, own, root + "/shared/" + name + ".lock"},
      {"no runtime folder, another user holds the old lock in /tmp",
       [&]() -> std::optional<std::string> {
         // A flock belongs to the open file description, so this lock would block a second open of
         // the same file even from this process. Getting the lock therefore shows that the file in
         // /tmp was not consulted.
         heldElsewhere = open(sharedTmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
         EXPECT_EQ(fchown(heldElsewhere, kNobody, kNobody), 0);
         EXPECT_EQ(flock(heldElsewhere, LOCK_EX | LOCK_NB), 0);
         return std::nullopt;
       },
       true, own, ""},
  };
  for (const auto& c : cases) {
    // Clears both possible places before setUp runs. Without this, create_symlink would throw on
    // the lock file left by the case before; remove deletes a link itself and not its target.
    std::filesystem::remove(runtime + "/" + name + ".lock");
    std::filesystem::remove(own);
    if (auto folder = c.setUp()) {
      setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    // The lock is held until the end of the loop body, so the second attempt below meets a live
    // holder, and the next case starts with it released.
    auto lock = InstanceLock::acquire(name);
    EXPECT_EQ(lock.has_value(), c.acquired) << c.name;
    if (lock) {
      EXPECT_TRUE(std::filesystem::exists(c.lockAt)) << c.name;
      EXPECT_FALSE(InstanceLock::acquire(name).has_value()) << c.name << ": held";
    }
    if (!c.neverMade.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.neverMade)) << c.name;
    }
  }
  // The environment belongs to the whole process, so later tests need the runtime folder of the
  // private home back.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::filesystem::remove(runtime + "/" + name + ".lock");
  if (heldElsewhere >= 0) {
    close(heldElsewhere);
  }
  std::filesystem::remove(sharedTmp);
}

// The file starts with 29 characters and mode 0644, the new text has 7. A write that did not cut
// the old content would leave a tail behind, and one that set the mode only on creation would
// leave the file readable by others.
TEST(PrivateFile, ReplacesContentAndNarrowsAnOpenFile) {
  std::string path = TestHome::instance().root() + "/secret.json";
  std::ofstream(path) << "an older and much longer text";
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(writePrivateFile(path, "{\"k\":1}"));
  EXPECT_EQ(readFile(path), "{\"k\":1}");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Missing parent folders are not created here, unlike for the data folders; the write just
  // reports false.
  EXPECT_FALSE(writePrivateFile(TestHome::instance().root() + "/missing/dir/x", "x"));
}

TEST(Folders, DataFoldersFollowXdgAndExist) {
  std::string local = localDataFolder();
  EXPECT_EQ(local, TestHome::instance().root() + "/data/ZanviVPN");
  EXPECT_TRUE(std::filesystem::is_directory(local));
  EXPECT_EQ(roamingDataFolder(), TestHome::instance().configHome() + "/ZanviVPN");
  // A base folder that does not exist yet is made, parents included.
  std::string fresh = TestHome::instance().root() + "/fresh/share";
  setenv("XDG_DATA_HOME", fresh.c_str(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(localDataFolder()));
  // Puts the data folder of the private home back, since the tests after this one use the same
  // environment.
  setenv("XDG_DATA_HOME", (TestHome::instance().root() + "/data").c_str(), 1);
  EXPECT_EQ(parentFolder("/opt/zanvi/zanvivpn"), "/opt/zanvi");
  // A bare file name has no slash to cut at, so its parent is the current folder.
  EXPECT_EQ(parentFolder("zanvivpn"), ".");
}

// The scripted systemctl comes first on PATH, so queryService runs a real child process and parses
// its output. The path is taken from inside the ExecStart braces, up to the semicolon.
TEST(ServiceQuery, ReadsSystemdProperties) {
  struct Case {
    const char* name;
    std::string output;
    int code;
    ServiceInfo expected;
  };
  // The pid counts only for an active unit: MainPID=17 with ActiveState=failed has to give 0. A
  // unit that is not found still exits with 0, so LoadState must decide there, while exit code 1
  // alone is enough for the empty result.
  const Case cases[] = {
      {"running",
       "LoadState=loaded\nExecStart={ path=/opt/zanvi/zanvivpn-service ; argv[]=/opt/zanvi/"
       "zanvivpn-service ; ignore_errors=no ; start_time=[n/a] ; pid=0 ; code=(null) }\n"
       "MainPID=4242\nActiveState=active\n",
       0,
       {true, "/opt/zanvi/zanvivpn-service", 4242}},
      {"stopped",
       "LoadState=loaded\nExecStart={ path=/opt/zanvi/zanvivpn-service ; argv[]=x }\n"
       "MainPID=0\nActiveState=inactive\n",
       0,
       {true, "/opt/zanvi/zanvivpn-service", 0}},
      {"failed keeps no pid",
       "LoadState=loaded\nExecStart={ path=/x/s ; argv[]=x }\nMainPID=17\nActiveState=failed\n",
       0,
       {true, "/x/s", 0}},
      {"unknown unit", "LoadState=not-found\nExecStart=\nMainPID=0\nActiveState=inactive\n", 0, {}},
      {"systemctl fails", "", 1, {}},
  };
  for (const auto& c : cases) {
    TestHome::instance().script("systemctl", c.output, c.code);
    ServiceInfo info = queryService("zanvivpn");
    EXPECT_EQ(info.installed, c.expected.installed) << c.name;
    EXPECT_EQ(info.programPath, c.expected.programPath) << c.name;
    EXPECT_EQ(info.pid, c.expected.pid) << c.name;
  }
  TestHome::instance().removeScript("systemctl");
}

// pkexec keeps two codes for itself: 126 when the user dismisses the dialog, 127 when
// authorisation fails or an error occurs. Other codes, such as 2, come from the program and are
// handed on; for those two there is no exit code to report.
TEST(Elevation, PkexecOutcomes) {
  struct Case {
    int code;
    ElevatedRun::Outcome outcome;
    std::optional<int> exitCode;
  };
  const Case cases[] = {
      {0, ElevatedRun::Outcome::finished, 0},
      {2, ElevatedRun::Outcome::finished, 2},
      {126, ElevatedRun::Outcome::cancelled, std::nullopt},
      {127, ElevatedRun::Outcome::failedToStart, std::nullopt},
  };
  for (const auto& c : cases) {
    TestHome::instance().script("pkexec", "", c.code);
    auto run = runElevated("/bin/true", {"install"}, std::chrono::milliseconds{5000});
    EXPECT_EQ(run.outcome, c.outcome) << c.code;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.code;
  }
  TestHome::instance().removeScript("pkexec");
  if (access("/usr/bin/pkexec", X_OK) != 0) {
    EXPECT_EQ(runElevated("/bin/true", {}, std::chrono::milliseconds{1000}).outcome,
              ElevatedRun::Outcome::failedToStart);
  }
}

// In the script $$ is the pid of the shell itself, so the child that runElevated waits for dies by
// the signal and has no exit code. The result must carry the signal's name instead.
TEST(Elevation, AProgramEndedByASignalIsNamedBySignal) {
  struct Case {
    const char* body;  // the rest of a pkexec that runs the program in its own place
    const char* signalName;
  };
  const Case cases[] = {
      {"kill -KILL $$", "SIGKILL"},
      {"kill -HUP $$", "SIGHUP"},
  };
  for (const auto& c : cases) {
    TestHome::instance().shellScript("pkexec", c.body);
    auto run = runElevated("/bin/true", {"install"}, std::chrono::milliseconds{5000});
    EXPECT_EQ(run.outcome, ElevatedRun::Outcome::killed) << c.body;
    EXPECT_EQ(run.signalName, c.signalName) << c.body;
    EXPECT_EQ(run.exitCode, std::nullopt) << c.body;
  }
  TestHome::instance().removeScript("pkexec");
}

TEST(Elevation, AnInstallStillRunningAtTheLimitIsEndedAndReaped) {
  struct Case {
    const char* name;
    const char* body;  // the rest of a pkexec that writes its pid and runs on
  };
  // exec keeps the pid, so the number written to the file is that of the sleep. A signal ignored
  // by the shell stays ignored after exec, so the second sleep survives SIGTERM and has to be
  // ended by something stronger.
  const Case cases[] = {
      {"ends on SIGTERM", "exec sleep 60"},
      {"ignores SIGTERM", "trap '' TERM; exec sleep 60"},
  };
  const std::string pidFile = TestHome::instance().root() + "/pkexec.pid";
  for (const auto& c : cases) {
    // A pid left by the case before would belong to a process already gone and would let the last
    // check pass for nothing.
    std::filesystem::remove(pidFile);
    TestHome::instance().shellScript("pkexec", "echo $$ > '" + pidFile + "'\n" + c.body);
    const auto started = std::chrono::steady_clock::now();
    auto run = runElevated("/bin/true", {"install"}, std::chrono::milliseconds{300});
    // The limit is 300 ms and the sleep lasts 60 s. Eight seconds leave time to end a stubborn
    // child, yet show that nobody waited for the sleep to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{8}) << c.name;
    EXPECT_EQ(run.outcome, ElevatedRun::Outcome::timedOut) << c.name;
    EXPECT_EQ(run.exitCode, std::nullopt) << c.name;
    const std::string pid = readFile(pidFile);
    ASSERT_FALSE(pid.empty()) << c.name;
    // Gone from the process table: neither running nor a zombie.
    const std::string proc = "/proc/" + pid.substr(0, pid.find('\n'));
    EXPECT_NE(access(proc.c_str(), F_OK), 0) << c.name;
  }
  TestHome::instance().removeScript("pkexec");
}

}  // namespace
}  // namespace zanvi::os
