#include "service/command_line.h"

#include <string_view>

#include "os/process_info.h"
#include "service/internet_block.h"
#include "service/service_control.h"
#include "service/service_error.h"
#include "service/service_paths.h"

namespace zanvi::service {

int runCommandLine(int argc, char** argv) {
  if (argc < 2) {
    if (startedByServiceManager()) {
      return runAsService();
    }
    return Report(service_errors::NotUnderManager());
  }
  // Compared exactly; further arguments are ignored.
  const std::string_view command = argv[1];
  if (command == "install") {
    return installService();
  }
  if (command == "uninstall") {
    const int code = removeService(true);
    // Also when the service was not running to lift it on its stop: no block of ours may
    // outlive the service.
    SystemInternetBlock(ServicePaths::forProgram(os::currentExecutablePath()).coreProgram)->lift();
    return code;
  }
  if (command == "stop") {
    return removeService(false);
  }
  return Report(service_errors::Usage());
}

}  // namespace zanvi::service
