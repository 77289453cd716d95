#pragma once

// What the command line asks of the platform's service manager (systemd on
// Linux, the service control manager on Windows). Each returns an exit code
// and reports its failure (service_error.h) on standard error.

namespace zanvi::service {

// Whether the service manager started this process as the service.
bool startedByServiceManager();
// Runs as the service until the manager stops it; the process's exit code.
int runAsService();
// Installs (or reinstalls) this program as the service and starts it.
int installService();
// Stops the service and, when `remove` is set, uninstalls it.
int removeService(bool remove);

}  // namespace zanvi::service
