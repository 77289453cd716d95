/*
 * Runs programs by fork and exec, with standard output and error joined in one descriptor. A
 * one-shot command writes into a pipe that is read to its end before the process is reaped; a
 * background child writes to a log file and is held by its pid. That pid is the only state: it
 * drops to -1 once the process is reaped, which makes later calls harmless.
 */
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zanvi::realcore {
namespace {

std::vector<char*> argvOf(const std::vector<std::string>& argv) {
  // The pointers borrow the strings of the argument, which must outlive the exec; execvp needs the
  // closing null.
  std::vector<char*> out;
  for (const std::string& arg : argv) {
    out.push_back(const_cast<char*>(arg.c_str()));
  }
  out.push_back(nullptr);
  return out;
}

// In the child: stdin from /dev/null, stdout and stderr to `fd`, then the program.
[[noreturn]] void execWithOutput(const std::vector<std::string>& argv, int fd) {
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(fd, 1);
  dup2(fd, 2);
  std::vector<char*> args = argvOf(argv);
  execvp(args[0], args.data());
  // A failed exec ends as status 127, without running the exit handlers copied from the parent.
  _exit(127);
}

}  // namespace

RunResult run(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    execWithOutput(argv, pipeFds[1]);
  }
  close(pipeFds[1]);
  RunResult result;
  char buffer[4096];
  // Reading comes before waitpid, since a child that fills the pipe would otherwise block forever.
  // After a failed fork the read ends at once and exitCode stays -1.
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

Child::Child(const std::vector<std::string>& argv, const std::string& logPath) {
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    // Its own process group, so that stopping it also ends what it started (ip netns exec);
    // and it goes with the test process, however that one ends.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execWithOutput(argv, log);
  }
  close(log);
}

Child::~Child() {
  stop();
}

bool Child::alive() {
  if (pid_ <= 0) {
    return false;
  }
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // The pid is forgotten once reaped, because the system may give the number to another process.
    pid_ = -1;
    return false;
  }
  return true;
}

void Child::stop() {
  if (!alive()) {
    return;
  }
  // The group may not exist yet if the child has not reached setpgid, so the pid is signalled as
  // well. The wait then lasts up to 100 × 20 ms = 2 s.
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100 && alive(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }
  if (alive()) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

}  // namespace zanvi::realcore
