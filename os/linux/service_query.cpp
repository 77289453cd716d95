/*
 * Asks systemctl for four properties of a unit and builds the service information from its text
 * output. A failed run or a unit that is not loaded gives the default result. Otherwise the
 * program path decides whether the service counts as installed, and the process id is filled in
 * only for an installed service that is active or reloading.
 */
#include "os/service_query.h"

#include <charconv>
#include <string>

#include "run_command.h"

namespace zanvi::os {
namespace {

// Returns a view into the output, so that text must outlive the result.
std::string_view property(std::string_view output, std::string_view key) {
  std::size_t pos = 0;
  while (pos < output.size()) {
    auto end = output.find('\n', pos);
    if (end == std::string_view::npos) {
      end = output.size();
    }
    std::string_view line = output.substr(pos, end - pos);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
    pos = end + 1;
  }
  return {};
}

// ExecStart={ path=/opt/zanvivpn/zanvivpn-service ; argv[]=... ; ... }
std::string execPath(std::string_view execStart) {
  auto start = execStart.find("path=");
  if (start == std::string_view::npos) {
    return {};
  }
  // Skips the five characters of "path=", leaving the path up to the " ;" after it.
  start += 5;
  auto end = execStart.find(" ;", start);
  return std::string(execStart.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace

ServiceInfo queryService(std::string_view name) {
  ServiceInfo info;
  auto run = posix::runCommand({"systemctl", "show", std::string(name) + ".service",
                                "--property=LoadState,ExecStart,MainPID,ActiveState"},
                               std::chrono::milliseconds{5000});
  // An exit code that was never set also differs from 0, so a run that timed out ends here too.
  if (!run.started || run.exitCode != 0) {
    return info;
  }
  const std::string& out = run.output;
  if (property(out, "LoadState") != "loaded") {
    return info;
  }
  info.programPath = execPath(property(out, "ExecStart"));
  info.installed = !info.programPath.empty();
  auto pidText = property(out, "MainPID");
  std::uint32_t pid = 0;
  std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  auto state = property(out, "ActiveState");
  if (info.installed && (state == "active" || state == "reloading")) {
    info.pid = pid;
  }
  return info;
}

}  // namespace zanvi::os
