#pragma once

namespace zanvi::os {

// Puts the calling thread a step below the program's other threads, for background work
// (reading the secure store, parsing a thousand keys) that should yield to the window's thread
// on a busy core and still run on an idle one. A lower share, not an idle-only class: the work
// is never starved. A failure leaves the thread as it was.
void lowerCurrentThreadPriority();

}  // namespace zanvi::os
