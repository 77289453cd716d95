/*
 * Starts a program with posix_spawnp, optionally feeds its standard input through one pipe and
 * gathers its standard output through another, then waits for it to end. One deadline covers both
 * the reading and the waiting. Reading stops at end-of-file, an error or the deadline, and only
 * after that is the child reaped, or ended if it is still running. The parent has to close its
 * copies of the child's pipe ends right after the spawn.
 */
#include "run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "child_wait.h"

extern char** environ;

namespace zanvi::os::posix {
namespace {

// How long a program still running at its limit is given to end.
constexpr std::chrono::milliseconds kEndLimit{2000};

std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // Drops an inherited LC_ALL, so that the one added below is the only one. The 7 is the length
    // of "LC_ALL=", so longer names with the same start don't match.
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) {
      env.emplace_back(*e);
    }
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the spawn has returned. The closing null ends the list.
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
                         bool captureOutput, const std::string* input) {
  CommandResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.spawnError = errno;
    return result;
  }
  int in[2] = {-1, -1};
  if (input != nullptr && pipe2(in, O_CLOEXEC) != 0) {
    result.spawnError = errno;
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (captureOutput) {
    // The pipe ends are close-on-exec, but the copy dup2 makes is not, so the child keeps just its
    // standard streams.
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
  int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, the read loop would never see end-of-file.
  close(out[1]);
  if (input != nullptr) {
    close(in[0]);
    // Fits the pipe's buffer, so this never waits for the child; a child that quits early
    // makes it fail (SIGPIPE is the caller's to ignore), and the exit code tells.
    if (rc == 0) {
      std::size_t sent = 0;
      while (sent < input->size()) {
        const ssize_t n = write(in[1], input->data() + sent, input->size() - sent);
        if (n < 0 && errno == EINTR) {
          continue;
        }
        if (n <= 0) {
          break;
        }
        sent += static_cast<std::size_t>(n);
      }
    }
    close(in[1]);
  }
  // posix_spawnp returns the error number itself, so rc is kept here rather than errno.
  if (rc != 0) {
    close(out[0]);
    result.spawnError = rc;
    return result;
  }
  result.started = true;

  const int pidfd = openPidFd(pid);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  while (captureOutput) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // A timeout only ends the reading. Whether the child itself overran is decided by reapChild
    // below.
    if (ready <= 0) {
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

  // Rounded up, so 0.4 ms left still counts as 1 ms of waiting; past the deadline the negative
  // rest is raised to zero for reapChild.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (auto status = reapChild(pid, pidfd, std::max(left, std::chrono::milliseconds{0}))) {
    if (WIFEXITED(*status)) {
      result.exitCode = WEXITSTATUS(*status);
    } else if (WIFSIGNALED(*status)) {
      result.signal = WTERMSIG(*status);
    }
  } else {
    result.timedOut = true;
    // Still running at the limit: nobody waits for it any more, so end it
    // rather than leave it running or, once it ends, a zombie.
    endChild(pid, pidfd, kEndLimit);
  }
  if (pidfd >= 0) {
    close(pidfd);
  }
  return result;
}

}  // namespace zanvi::os::posix
