#include "child_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <thread>

namespace zanvi::os::posix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How much of an ending's limit is kept for SIGKILL: a killed process still
// needs a moment before it can be reaped.
constexpr milliseconds kKillShare{1000};

// Until its pid is reaped, no other process can take it over, so one blocking
// wait on a thread of its own is safe.
void reapInBackground(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the zombie stays until this process ends.
  }
}

}  // namespace

int openPidFd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

std::optional<int> reapChild(pid_t pid, int pidfd, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // A zombie that a tracer still holds keeps the descriptor readable but
  // cannot be reaped yet: then look now and then instead.
  bool pidfdUseful = pidfd >= 0;
  bool pidfdFired = false;
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) {
      return status;
    }
    if (reaped < 0 && errno != EINTR) {
      return 0;  // reaped elsewhere (SIGCHLD ignored): the status is lost
    }
    if (reaped == 0 && pidfdFired) {
      pidfdUseful = false;
    }
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    if (pidfdUseful) {
      pollfd pfd{pidfd, POLLIN, 0};
      pidfdFired =
          ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX))) > 0;
    } else {
      ::usleep(static_cast<useconds_t>(std::min<long long>(left.count(), 10) * 1000));
    }
  }
}

std::optional<int> endChild(pid_t pid, int pidfd, milliseconds limit) {
  limit = std::max(limit, milliseconds{0});
  const milliseconds killShare = std::min(kKillShare, limit / 2);
  ::kill(pid, SIGTERM);
  if (auto status = reapChild(pid, pidfd, limit - killShare)) {
    return status;
  }
  ::kill(pid, SIGKILL);
  if (auto status = reapChild(pid, pidfd, killShare)) {
    return status;
  }
  reapInBackground(pid);
  return std::nullopt;
}

}  // namespace zanvi::os::posix
