#include "os/elevation.h"

#include <unistd.h>

#include <cstring>

#include "run_command.h"

namespace zanvi::os {
namespace {

// "SIGSEGV" rather than the C library's localised description: the name reads
// the same in any language and is what a search finds.
std::string signalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::to_string(signal);
}

}  // namespace

bool isElevated() {
  return geteuid() == 0;
}

ElevatedRun runElevated(const std::string& program, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) {
  std::vector<std::string> argv{"pkexec", program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Still running at the limit, pkexec is ended and reaped: nobody would wait
  // for it afterwards.
  auto run = posix::runCommand(argv, limit, /*captureOutput=*/false);
  ElevatedRun result;
  if (!run.started) {
    return result;
  }
  if (run.timedOut) {
    result.outcome = ElevatedRun::Outcome::timedOut;
  } else if (run.signal != 0) {
    // pkexec runs the program in its own place, so the program's signal is its.
    result.outcome = ElevatedRun::Outcome::killed;
    result.signalName = signalName(run.signal);
  } else if (run.exitCode == 126) {
    // pkexec's own codes: 126 the user dismissed the dialog, 127 no
    // authorisation could be obtained.
    result.outcome = ElevatedRun::Outcome::cancelled;
  } else if (run.exitCode == 127) {
    result.outcome = ElevatedRun::Outcome::failedToStart;
  } else {
    result.outcome = ElevatedRun::Outcome::finished;
    result.exitCode = run.exitCode;
  }
  return result;
}

}  // namespace zanvi::os
