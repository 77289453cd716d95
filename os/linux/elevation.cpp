#include "os/elevation.h"

#include <unistd.h>

#include "run_command.h"

namespace zanvi::os {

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
  // pkexec's own codes: 126 the user dismissed the dialog, 127 no
  // authorisation could be obtained.
  if (run.exitCode == 126) {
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
