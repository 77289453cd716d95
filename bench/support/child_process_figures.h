#pragma once

// What the whole-process benchmarks share: they run this same program again as a child in a
// given mode, read the first line it prints, and measure its resident memory.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace zanvi::bench {

inline double median(std::vector<double> values);

// A program's start beside a bare window's, in one run: the medians of the times to the first
// frame and of the resident memory at it, and the ratios of both.
template <typename State>
void reportStartSideBySide(State& state, const std::vector<double>& bareMs,
                           const std::vector<double>& appMs, const std::vector<double>& bareKb,
                           const std::vector<double>& appKb) {
  state.counters["bare_ms"] = median(bareMs);
  state.counters["app_ms"] = median(appMs);
  state.counters["start_ratio"] = median(appMs) / median(bareMs);
  state.counters["bare_rss_kb"] = median(bareKb);
  state.counters["app_rss_kb"] = median(appKb);
  state.counters["rss_ratio"] = median(appKb) / median(bareKb);
}

// The middle value; of an even count, the mean of the two middle ones.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// This process's resident memory in KiB; -1 when unknown.
inline long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Spawns this program with "--child" and `args`; returns the first line it prints and, when
// asked, the wall time to that line in milliseconds. Waits for the child to end.
inline std::string runChild(std::vector<std::string> args, double* msToLine = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = "/proc/self/exe";
  std::string child = "--child";
  std::vector<char*> argv{self.data(), child.data()};
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string line;
  char c = 0;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  if (msToLine != nullptr) {
    *msToLine =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
  }
  close(fds[0]);
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return line;
}

}  // namespace zanvi::bench
