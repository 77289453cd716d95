#pragma once

// A child program whose standard output and standard error go to a log file
// that is truncated at each launch, with standard input empty and no other
// handles inherited. The child dies with the process that started it (a
// kill-on-close job on Windows; a parent-death signal on Linux).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zanvi::os {

struct SpawnRequest {
  std::string program;                 // full path, UTF-8
  std::vector<std::string> arguments;  // without the program itself
  std::string workingFolder;           // UTF-8
  std::string logPath;                 // created anew (truncated)
};

// Which step failed, with the system error code, so callers can word the failure.
struct SpawnError {
  enum class Stage { createLog, prepare, create } stage;
  int systemCode = 0;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running when its owner goes away is stopped (stop(5000 ms)).
  ~ChildProcess();

  static std::variant<ChildProcess, SpawnError> spawn(const SpawnRequest& request);

  // True from a successful spawn until stop() or a move-from.
  bool running() const { return pid_ != 0; }
  std::uint32_t pid() const { return pid_; }

  // Waits up to `limit` (zero = just look) for the process to end. Returns its
  // exit code once it has ended (a signal death reads as 128 + signal); the
  // record stays running until stop() so the caller decides when to forget it.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

  // Ends the process and waits for it, `limit` in all (Linux: SIGTERM, then
  // SIGKILL for the last part of the limit), releases everything and forgets
  // the child. One still unreaped at the limit is reaped as soon as it ends,
  // never left a zombie. No-op when not running.
  void stop(std::chrono::milliseconds limit = std::chrono::milliseconds{5000});

 private:
  std::uint32_t pid_ = 0;
  std::optional<int> exitCode_;  // set once reaped
#ifdef _WIN32
  void* process_ = nullptr;
  void* thread_ = nullptr;
#else
  int pidfd_ = -1;  // -1 when the kernel has no pidfd support
#endif
};

}  // namespace zanvi::os
