#pragma once

namespace zanvi::service {

// `install`, `uninstall`, `stop` or nothing (run as the service); the exit code.
int runCommandLine(int argc, char** argv);

}  // namespace zanvi::service
