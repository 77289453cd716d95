#pragma once

// Waiting for a child program, ending it and reaping it, so that no caller
// waits longer than its limit and no child is ever left a zombie. Private to
// os/linux.

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace zanvi::os::posix {

// A descriptor that turns readable when `pid` ends, or -1 where the kernel
// has none; lets the waits below sleep instead of looking now and then.
int openPidFd(pid_t pid);

// Waits up to `limit` (zero = just look) for the child `pid` to end and reaps
// it. Its wait status, or nullopt while it still runs. A child that someone
// else reaped reads as status 0. `pidfd` may be -1.
std::optional<int> reapChild(pid_t pid, int pidfd, std::chrono::milliseconds limit);

// Ends the child `pid` within `limit` in total: SIGTERM first, SIGKILL for
// the last part of the limit. Its wait status once reaped; nullopt when it
// has not ended by then (a process stuck in the kernel, or one this user may
// not signal): it is then reaped in the background as soon as it ends.
std::optional<int> endChild(pid_t pid, int pidfd, std::chrono::milliseconds limit);

}  // namespace zanvi::os::posix
