#pragma once

namespace zanvi::service {

// Exit codes of the command line; the host reads only these.
enum ExitCode : int {
  kExitOk = 0,              // also uninstall/stop when nothing is installed
  kExitUsage = 1,           // bad argument, or started by hand without one
  kExitNotInstallable = 2,  // install refused: not under a root-owned system prefix
  kExitManager = 3,         // the service manager cannot be reached
  kExitConfigure = 4,       // writing or registering the service failed
  kExitStart = 5,           // starting the service failed
  kExitNotRunning = 6,      // the service did not become active in time
  kExitNotStopped = 7,      // uninstall/stop: the service did not stop
  kExitDelete = 8,          // uninstall: removing the service failed
};

}  // namespace zanvi::service
