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
    finished,       // the program ran; see exitCode
    cancelled,      // the user declined the elevation prompt
    failedToStart,  // the prompt or the program could not be started
  };
  Outcome outcome = Outcome::failedToStart;
  // The program's exit code; nullopt when it was still running after the limit.
  std::optional<int> exitCode;
};

// Runs `program` elevated and waits up to `limit` for it, without a window.
ElevatedRun runElevated(const std::string& program, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit);

}  // namespace zanvi::os
