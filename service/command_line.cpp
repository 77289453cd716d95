#include "service/command_line.h"

#include <cstdio>
#include <string_view>

#include "service/exit_codes.h"
#include "service/service_control.h"

namespace zanvi::service {

int runCommandLine(int argc, char** argv) {
  if (argc < 2) {
    if (startedByServiceManager()) {
      return runAsService();
    }
    std::fputs(notUnderManagerMessage(), stderr);
    return kExitUsage;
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
  std::fputs(usageMessage(), stderr);
  return kExitUsage;
}

}  // namespace zanvi::service
