#include "os/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zanvi::os {

namespace {

// Ten nice steps: about a tenth of the share of a thread at the program's own, as Windows runs a
// thread below normal only when the threads above it wait.
constexpr int kSteps = 10;

}  // namespace

void lowerCurrentThreadPriority() {
  // On Linux a thread has a nice value of its own: PRIO_PROCESS with its thread id.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, thread);
  if (errno != 0) {
    return;
  }
  ::setpriority(PRIO_PROCESS, thread, std::min(now + kSteps, 19));
}

}  // namespace zanvi::os
