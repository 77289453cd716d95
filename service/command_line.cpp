#include "service/command_line.h"

#include <string_view>

#include "service/service_control.h"
#include "service/service_error.h"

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
    return removeService(true);
  }
  if (command == "stop") {
    return removeService(false);
  }
  return Report(service_errors::Usage());
}

}  // namespace zanvi::service
