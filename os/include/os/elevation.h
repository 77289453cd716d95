#pragma once

// Administrator rights: whether this process has them, and running another
// program with them.
// Windows: the token's elevation; ShellExecuteExW with the "runas" verb.
// Linux: geteuid() == 0; pkexec (exit 126 = the user dismissed the prompt).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zanvi::os {

bool isElevated();

struct ElevatedRun {
  enum class Outcome {
    finished,       // the program ended by itself; see exitCode
    timedOut,       // still running at the limit (Linux ends it then, Windows leaves it)
    killed,         // ended by a signal (never on Windows); see signalName
    cancelled,      // the user declined the elevation prompt
    failedToStart,  // the prompt or the program could not be started
  };
  Outcome outcome = Outcome::failedToStart;
  std::optional<int> exitCode;  // set only when finished
  std::string signalName;       // "SIGKILL" and the like, set only when killed
};

// Runs `program` elevated and waits up to `limit` for it, without a window.
ElevatedRun runElevated(const std::string& program, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit);

}  // namespace zanvi::os
