#include "service/core_launcher.h"

#include <chrono>

#include "core_launch/core_program.h"
#include "os/private_file.h"

namespace zanvi::service {

core_launch::LaunchOutcome CoreLauncher::startCore(std::uint64_t serial) {
  stopCore();
  owner_ = 0;
  // The log names every destination of every user: the system's alone.
  os::makeServiceOnlyFolder(paths_.logFolder);
  // Started, watched through its start-up and reported exactly as the host
  // starts its own cores.
  const core_launch::LaunchOutcome outcome = core_launch::LaunchChild(
      paths_.coreProgram, core::arguments(paths_.tunConfig, paths_.logFolder), paths_.serviceFolder,
      paths_.coreLog, core::kTunnelCoreStartWait, process_);
  if (outcome.ok) {
    owner_ = serial;
    generation_ = ++launches_;
  }
  return outcome;
}

void CoreLauncher::stopCoreIfOwner(std::uint64_t serial) {
  if (serial != 0 && serial == owner_) {
    stopCore();
    owner_ = 0;
  }
}

void CoreLauncher::stopCore() {
  core_launch::StopChild(process_);
  generation_ = 0;
}

bool CoreLauncher::watchedCoreGone(std::uint64_t generation) {
  return generation != generation_ || !process_.running() ||
         process_.waitForExit(std::chrono::milliseconds{0}).has_value();
}

std::uint32_t CoreLauncher::endedCoreExitCode() {
  if (!process_.running()) {
    return 0;
  }
  return static_cast<std::uint32_t>(process_.waitForExit(std::chrono::milliseconds{0}).value_or(0));
}

}  // namespace zanvi::service
