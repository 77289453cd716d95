#pragma once

// The start-up's stages for the start benchmark. When the environment variable
// ZANVI_START_TRACE holds the steady clock's time (nanoseconds) at which the process was
// spawned, each mark prints one line "start STAGE MS RSS_KB CPU_MS" on standard output: the
// milliseconds since the spawn, the resident memory and the process's CPU time at that
// point. Without it a mark costs one branch.

namespace zanvi::startTrace {

void mark(const char* stage);

}  // namespace zanvi::startTrace
