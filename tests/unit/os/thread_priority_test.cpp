#include "os/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

namespace zanvi::os {
namespace {

int niceOfThisThread() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(ThreadPriority, LowersTheCallingThreadOnly) {
  const int before = niceOfThisThread();
  int lowered = before;
  int sibling = -100;
  std::thread([&] {
    lowerCurrentThreadPriority();
    lowered = niceOfThisThread();
  }).join();
  // The thread that started it, and the next one it starts, keep the program's step.
  std::thread([&] { sibling = niceOfThisThread(); }).join();
  EXPECT_EQ(lowered, std::min(before + 10, 19));
  EXPECT_EQ(sibling, before);
  EXPECT_EQ(niceOfThisThread(), before);
}

}  // namespace
}  // namespace zanvi::os
