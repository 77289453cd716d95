// Installing, stopping and removing the systemd unit.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "os/child_process.h"
#include "os/private_file.h"
#include "os/process_info.h"
#include "service/exit_codes.h"
#include "service/linux/install_location.h"
#include "service/linux/unit_template.h"
#include "service/service_control.h"
#include "service/service_error.h"
#include "service/service_paths.h"

namespace zanvi::service {

namespace {

using namespace std::chrono_literals;

constexpr const char* kUnitName = "zanvivpn.service";
constexpr const char* kUnitPath = "/etc/systemd/system/zanvivpn.service";
// How long an install waits for the service; systemctl calls without a limit of their own get 15 s
// more, 45 s in all.
constexpr auto kActiveLimit = 30s;

// systemd runs when this folder exists (what sd_booted() checks).
bool systemdRunning() {
  struct stat info {};
  return ::lstat("/run/systemd/system", &info) == 0 && S_ISDIR(info.st_mode);
}

// Runs systemctl quietly; its exit code, or -1 when it could not run or took too long.
int systemctl(const std::vector<std::string>& arguments,
              std::chrono::milliseconds limit = std::chrono::milliseconds{kActiveLimit} + 15s) {
  const char* program =
      ::access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl" : "/bin/systemctl";
  auto spawned = os::ChildProcess::spawn({program, arguments, "/", "/dev/null"});
  auto* child = std::get_if<os::ChildProcess>(&spawned);
  if (child == nullptr) {
    return -1;
  }
  // Taken before the stop, so that ending a systemctl that overran its limit is not mistaken for
  // its own result.
  const auto code = child->waitForExit(limit);
  child->stop();
  return code.value_or(-1);
}

bool unitKnown() {
  struct stat info {};
  // Our own file is looked for first, which spares a process; `systemctl cat` also finds a unit
  // that lies in another unit folder.
  return ::lstat(kUnitPath, &info) == 0 || systemctl({"cat", kUnitName}, 10s) == 0;
}

bool waitUntilActive() {
  const auto deadline = std::chrono::steady_clock::now() + kActiveLimit;
  // The limit is tested only between polls, and one poll may take 5 s, so the wait can run
  // somewhat past 30 s.
  while (std::chrono::steady_clock::now() < deadline) {
    if (systemctl({"is-active", "--quiet", kUnitName}, 5s) == 0) {
      return true;
    }
    std::this_thread::sleep_for(250ms);
  }
  return false;
}

// ExecStart quoting: backslashes and quotes escaped, '%' doubled (systemd specifiers).
std::string quotedForUnit(const std::string& path) {
  // For example, /opt/a"b%c becomes "/opt/a\"b%%c", with the outer quotes included.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '\\' || c == '"') {
      quoted += '\\';
    } else if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  return quoted + "\"";
}

std::string unitText(const std::string& program) {
  std::string text = kUnitTemplate;
  const auto fill = [&text](const std::string& placeholder, const std::string& value) {
    // Replaces the first occurrence only. The placeholder must be in the template: replace()
    // throws when find() gives npos.
    text.replace(text.find(placeholder), placeholder.size(), value);
  };
  fill("{{EXEC_START}}", quotedForUnit(program));
  fill("{{LOG_FOLDER}}", quotedForUnit(ServicePaths::forProgram(program).logFolder));
  return text;
}

// Written beside and renamed over, so systemd never reads half a unit.
int writeUnit(const std::string& text) {
  // In the same folder as the unit, so the rename stays within one file system and replaces the
  // old file in one step.
  const std::string temporary = std::string(kUnitPath) + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The flush brings out a write error, such as a full disk, before the rename. EIO stands in
    // when errno is unset, because 0 would tell the caller that the write succeeded.
    if (!out || !(out << text) || !out.flush()) {
      return errno != 0 ? errno : EIO;
    }
  }
  if (::chmod(temporary.c_str(), 0644) != 0 || ::rename(temporary.c_str(), kUnitPath) != 0) {
    // Saved first, as the unlink may overwrite errno.
    const int code = errno;
    ::unlink(temporary.c_str());
    return code;
  }
  return 0;
}

}  // namespace

// Refusals come before any change: the location and systemd are checked first. After that a failed
// step returns at once and leaves the earlier steps in place, so a repeated install starts from
// whatever is there.
int installService() {
  const std::string program = os::currentExecutablePath();
  if (!isUnderRootOwnedPrefix(program)) {
    return Report(service_errors::NotInstallable(program));
  }
  if (!systemdRunning()) {
    return Report(service_errors::ManagerUnreachable("systemd is not running"));
  }
  if (unitKnown()) {
    // The old service process must be gone before the new program takes over.
    systemctl({"stop", kUnitName});
  }
  // The unit makes the file system read-only but for this folder, which must exist before
  // the service starts.
  if (!os::makeServiceOnlyFolder(ServicePaths::forProgram(program).logFolder)) {
    return Report(service_errors::StepFailed(
        kExitConfigure, "creating " + ServicePaths::forProgram(program).logFolder,
        errno != 0 ? errno : EIO));
  }
  if (const int code = writeUnit(unitText(program)); code != 0) {
    return Report(
        service_errors::StepFailed(kExitConfigure, std::string("writing ") + kUnitPath, code));
  }
  // systemd works from the units it has loaded, so without a reload the start below could use the
  // old text.
  if (const int code = systemctl({"daemon-reload"}); code != 0) {
    return Report(service_errors::StepFailed(kExitConfigure, "systemctl daemon-reload", code));
  }
  if (const int code = systemctl({"enable", "--quiet", kUnitName}); code != 0) {
    return Report(service_errors::StepFailed(kExitConfigure, "systemctl enable", code));
  }
  // With --no-block, success means only that the start was queued; whether the service came up is
  // found by waitUntilActive().
  if (const int code = systemctl({"start", "--no-block", kUnitName}); code != 0) {
    return Report(service_errors::StepFailed(kExitStart, "systemctl start", code));
  }
  if (!waitUntilActive()) {
    return Report(service_errors::NotRunning());
  }
  return kExitOk;
}

// With `remove` false the service is only stopped and its unit stays. Nothing installed counts as
// success.
int removeService(bool remove) {
  if (!systemdRunning()) {
    return kExitManager;
  }
  if (!unitKnown()) {
    return kExitOk;
  }
  int result = kExitOk;
  // Either sign is enough: the stop failed, or the unit is still active afterwards (is-active
  // gives 0). A removal goes on all the same and returns this code at its end, unless deleting the
  // file fails.
  if (systemctl({"stop", kUnitName}) != 0 ||
      systemctl({"is-active", "--quiet", kUnitName}, 5s) == 0) {
    result = kExitNotStopped;
  }
  if (!remove) {
    return result;
  }
  systemctl({"disable", "--quiet", kUnitName});
  // A file already gone is no failure: unitKnown() may have found the unit elsewhere.
  if (::unlink(kUnitPath) != 0 && errno != ENOENT) {
    const int code = errno;
    return Report(
        service_errors::StepFailed(kExitDelete, std::string("removing ") + kUnitPath, code));
  }
  // Makes systemd forget the deleted unit.
  systemctl({"daemon-reload"});
  return result;
}

}  // namespace zanvi::service
