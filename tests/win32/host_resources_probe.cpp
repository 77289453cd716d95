// A program carrying the host program's resources (icon, version, manifest), so the tests can
// read them back and see what its manifest does to a running process. Its exit code is the DPI
// awareness it runs with (0 none, 1 system, 2 per monitor), plus 10 for per-monitor v2.

#include <windows.h>

int main() {
  const DPI_AWARENESS_CONTEXT context = ::GetThreadDpiAwarenessContext();
  const int awareness = ::GetAwarenessFromDpiAwarenessContext(context);
  const bool v2 =
      ::AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  return awareness + (v2 ? 10 : 0);
}
