#pragma once

// Runs a helper program (found on PATH) without a shell and collects its
// output: the way the Linux side talks to gsettings-free tools such as
// systemctl and pkexec, and the service to nft. Private to os/linux and the
// service's Linux side.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zanvi::os::posix {

struct CommandResult {
  bool started = false;
  int spawnError = 0;           // errno when it could not be started
  std::optional<int> exitCode;  // nullopt while still running at the limit or killed by a signal
  bool timedOut = false;        // still running at the limit (and then ended)
  int signal = 0;               // the signal that ended it on its own, else 0
  std::string output;           // standard output (standard error is discarded)
};

// `argv[0]` is looked up on PATH. The child gets LC_ALL=C so its messages can
// be recognised. A child still running after `limit` is ended (SIGTERM, then
// SIGKILL) and reaped: timedOut is set and exitCode is nullopt. `input`
// (at most a pipe's buffer, 64 KiB) is its standard input; without it, none.
CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         bool captureOutput = true, const std::string* input = nullptr);

}  // namespace zanvi::os::posix
