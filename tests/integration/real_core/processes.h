#pragma once

// Running the rig's programs: a command to its end with its output, or a child kept running
// until the rig ends it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace zanvi::realcore {

struct RunResult {
  int exitCode = -1;   // -1 when it could not start or was ended by a signal
  std::string output;  // standard output and error, interleaved
};

RunResult run(const std::vector<std::string>& argv);

// A program running in the background, its output appended to `logPath`; ended (SIGTERM, then
// SIGKILL) and reaped when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& logPath);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool alive();
  void stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace zanvi::realcore
