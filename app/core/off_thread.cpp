#include "app/core/off_thread.h"

#include "os/thread_priority.h"

namespace zanvi {

// Not the shared pool: Qt draws large images and gradients on that one for the frame itself.
QThreadPool& backgroundPool() {
  static QThreadPool pool;
  return pool;
}

void enterBackground() {
  thread_local bool lowered = false;
  if (!lowered) {
    os::lowerCurrentThreadPriority();
    lowered = true;
  }
}

}  // namespace zanvi
