/*
 * Drops the calling thread one step below normal; failure is ignored.
 */
#include "os/thread_priority.h"

#include <windows.h>

namespace zanvi::os {

void lowerCurrentThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace zanvi::os
