#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "child_wait.h"

extern char** environ;

namespace zanvi::os {

namespace {

// Every child is forked by one thread that lives as long as the process.
// The kernel's parent-death signal fires when the *thread* that forked goes
// away, not the process; forking from short-lived workers would kill cores
// while their owner still runs. A thread that never ends makes the signal
// mean exactly "the process is gone".
class Launcher {
 public:
  static Launcher& instance() {
    // Never destroyed: the thread must outlive every static destructor. A
    // forked copy of this process has no launcher thread, so it gets its own.
    static std::mutex guard;
    static Launcher* launcher = nullptr;
    std::lock_guard lock(guard);
    if (launcher == nullptr || launcher->owner_ != ::getpid()) {
      launcher = new Launcher();
    }
    return *launcher;
  }

  template <class Result>
  Result run(std::function<Result()> job) {
    std::packaged_task<Result()> task(std::move(job));
    auto future = task.get_future();
    {
      std::lock_guard lock(mutex_);
      jobs_.emplace_back([&task] { task(); });
    }
    wake_.notify_one();
    return future.get();
  }

 private:
  Launcher() {
    std::thread([this] { loop(); }).detach();
  }

  void loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = -1;
  }

 private:
  int fd_;
};

// Tells the parent why the child could not become the program.
[[noreturn]] void failChild(int errorFd) {
  const int code = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(errorFd, &code, sizeof code);
  ::_exit(127);
}

// Only async-signal-safe calls from here on: the parent has other threads.
[[noreturn]] void runChild(pid_t parent, int stdinFd, int logFd, int errorFd, int highestFd,
                           const char* folder, const char* program, char* const* argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) {
    ::_exit(127);  // the parent died before the signal was armed
  }
  // Dispositions set to "ignore" and the forking thread's mask survive exec;
  // the core must see SIGTERM and SIGPIPE the ordinary way.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) {
      ::sigaction(sig, &deflt, nullptr);
    }
  }
  if (::dup2(stdinFd, 0) < 0 || ::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0) {
    failChild(errorFd);
  }
  // Nothing else is inherited: mark every other descriptor close-on-exec
  // (the error pipe included, so a successful exec closes it).
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
    for (int fd = 3; fd <= highestFd; ++fd) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  if (folder[0] != '\0' && ::chdir(folder) != 0) {
    failChild(errorFd);
  }
  ::execve(program, argv, environ);
  failChild(errorFd);
}

int waitStatusToCode(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return 0;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      exitCode_(std::exchange(other.exitCode_, std::nullopt)),
      pidfd_(std::exchange(other.pidfd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, 0);
    exitCode_ = std::exchange(other.exitCode_, std::nullopt);
    pidfd_ = std::exchange(other.pidfd_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  stop();
}

std::variant<ChildProcess, SpawnError> ChildProcess::spawn(const SpawnRequest& request) {
  // Owner-only and never through a link: a core's log names every destination, and the
  // service writes its core's as root.
  Fd log(
      ::open(request.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (log.get() < 0) {
    return SpawnError{SpawnError::Stage::createLog, errno};
  }
  // A log from an earlier version keeps its mode through O_CREAT. Only a file is narrowed:
  // output sent to /dev/null must leave the device as it is.
  struct stat logInfo {};
  if (::fstat(log.get(), &logInfo) != 0 ||
      (S_ISREG(logInfo.st_mode) && ::fchmod(log.get(), 0600) != 0)) {
    return SpawnError{SpawnError::Stage::createLog, errno};
  }
  Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int errorPipe[2];
  if (devNull.get() < 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0) {
    return SpawnError{SpawnError::Stage::prepare, errno};
  }
  Fd errorRead(errorPipe[0]);
  Fd errorWrite(errorPipe[1]);

  // Everything the child needs is built before the fork: it may not allocate.
  std::vector<std::string> args;
  args.reserve(request.arguments.size() + 1);
  args.push_back(request.program);
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  struct rlimit files {};
  const int highestFd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                            ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536))
                            : 65536;
  const pid_t parent = ::getpid();

  struct Forked {
    pid_t pid;
    int error;
  };
  const Forked forked = Launcher::instance().run<Forked>([&]() -> Forked {
    const pid_t pid = ::fork();
    if (pid == 0) {
      runChild(parent, devNull.get(), log.get(), errorWrite.get(), highestFd,
               request.workingFolder.c_str(), request.program.c_str(), argv.data());
    }
    return {pid, pid < 0 ? errno : 0};
  });
  if (forked.pid < 0) {
    return SpawnError{SpawnError::Stage::create, forked.error};
  }
  errorWrite.reset();

  // The pipe closes on a successful exec; otherwise it carries the child's errno.
  int childError = 0;
  ssize_t n;
  do {
    n = ::read(errorRead.get(), &childError, sizeof childError);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof childError)) {
    int status;
    while (::waitpid(forked.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return SpawnError{SpawnError::Stage::create, childError};
  }

  ChildProcess child;
  child.pid_ = static_cast<std::uint32_t>(forked.pid);
  child.pidfd_ = posix::openPidFd(forked.pid);
  return child;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  if (exitCode_ || pid_ == 0) {
    return exitCode_;
  }
  if (auto status = posix::reapChild(static_cast<pid_t>(pid_), pidfd_, limit)) {
    exitCode_ = waitStatusToCode(*status);
  }
  return exitCode_;
}

void ChildProcess::stop(std::chrono::milliseconds limit) {
  if (pid_ == 0) {
    return;
  }
  if (!exitCode_) {
    // Within the limit whatever the child does; one that outlasts it is
    // reaped later, so the record can be forgotten now.
    posix::endChild(static_cast<pid_t>(pid_), pidfd_, limit);
  }
  if (pidfd_ >= 0) {
    ::close(pidfd_);
  }
  pidfd_ = -1;
  pid_ = 0;
  exitCode_.reset();
}

}  // namespace zanvi::os
