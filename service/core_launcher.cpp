#include "service/core_launcher.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core_launch/core_program.h"
#include "core_launch/utf8_path.h"
#include "os/private_file.h"
#include "service/service_error.h"

namespace zanvi::service {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream file(core_launch::Utf8Path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

core_launch::LaunchOutcome CoreLauncher::startCore(std::uint64_t serial,
                                                   const core_launch::TunnelHop& hop) {
  stopCore();
  owner_ = 0;
  // The log names every destination of every user, and the run configuration holds the hop's
  // key: the system's alone.
  os::makeServiceOnlyFolder(paths_.logFolder);
  const auto config = core_launch::TunnelConfigFor(readWhole(paths_.tunConfig), hop);
  if (!config) {
    return {false, core_launch::TunConfigUnusableText(paths_.tunConfig)};
  }
  if (!os::writePrivateFile(paths_.runConfig, *config)) {
    return {false, pipe_texts::RunConfigNotWritten(paths_.runConfig)};
  }
  // Started, watched through its start-up and reported exactly as the host
  // starts its own cores.
  const core_launch::LaunchOutcome outcome = core_launch::LaunchChild(
      paths_.coreProgram, core::arguments(paths_.runConfig, paths_.logFolder), paths_.serviceFolder,
      paths_.coreLog, core::kTunnelCoreStartWait, process_);
  // Read by the core within its start-up; the key stays in memory only.
  std::error_code ignored;
  std::filesystem::remove(core_launch::Utf8Path(paths_.runConfig), ignored);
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
