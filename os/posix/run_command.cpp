/*
 * Runs a program with posix_spawnp, its standard input and error tied to /dev/null, and reports
 * its exit code and, if asked, its output. With capture, a pipe is read until end-of-file, an
 * error or the deadline, and then the child is waited for. Without capture, the exit is polled for
 * until the deadline. The caller chooses whether a child that is still running then gets killed.
 */
#include "run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zanvi::os::posix {
namespace {

std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // An inherited LC_ALL is left out so that the child sees only the "LC_ALL=C" added after the
    // loop.
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) {
      env.emplace_back(*e);
    }
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

// Nothing is copied: the pointers stay valid only while the strings are neither changed nor
// destroyed. The null at the end marks the end of the list for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) {
    out.push_back(s.data());
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         bool killOnTimeout, bool captureOutput) {
  CommandResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.spawnError = errno;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = childEnvironment();
  auto argp = pointers(args);
  auto envp = pointers(env);
  pid_t pid = 0;
  // argv must hold at least the program name, as argp[0] is otherwise the closing null.
  int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Leaves the child with the write end, so its exit can bring end-of-file to the read loop.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    result.spawnError = rc;
    return result;
  }
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  bool timedOut = false;
  while (captureOutput) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      // Zero from poll means the time ran out; a negative result is an error and does not count as
      // a timeout.
      timedOut = ready == 0;
      break;
    }
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);

  int status = 0;
  for (;;) {
    // Without captured output there is no end-of-file to wait for: look for
    // the exit now and then until the limit.
    bool look = timedOut || !captureOutput;
    pid_t done = waitpid(pid, &status, look ? WNOHANG : 0);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done == pid) {
      // A child ended by a signal has no exit code, so the field stays unset.
      if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
      }
      return result;
    }
    // waitpid gives 0 while the child is still running. The 10 ms pause keeps the loop from
    // spinning, at the price of noticing an exit up to about that much later.
    if (done == 0 && !captureOutput && std::chrono::steady_clock::now() < deadline) {
      usleep(10000);
      continue;
    }
    break;
  }
  // Still running at the limit.
  if (killOnTimeout) {
    // SIGKILL can't be caught or ignored, so the blocking wait after it collects the child and
    // leaves no zombie.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return result;
}

}  // namespace zanvi::os::posix
