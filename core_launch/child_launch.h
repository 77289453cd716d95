#pragma once

// Starting a core as a hidden child with its output in a log, and stopping it.

#include <chrono>
#include <string>
#include <vector>

#include "os/child_process.h"

namespace zanvi::core_launch {

struct LaunchOutcome {
  bool ok = false;
  std::string failure;  // Russian text for the app; empty when ok
};

// Starts `program` and waits `startWait` for it to prove it survives. A child
// that ends within the wait is cleared from `record` and reported with its
// exit code and the cleaned tail of its log.
LaunchOutcome LaunchChild(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::string& logPath,
                          std::chrono::milliseconds startWait, os::ChildProcess& record);

// Ends the child if it runs (waiting at most 5000 ms) and forgets it.
void StopChild(os::ChildProcess& record);

// The last path component: what texts call the program.
std::string ProgramName(const std::string& path);

// An exit code as texts print it: the unsigned 32-bit value in decimal.
std::string ExitCodeText(int code);

}  // namespace zanvi::core_launch
