#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core_launch/child_launch.h"
#include "core_launch/tun_config.h"
#include "os/child_process.h"
#include "service/service_paths.h"

namespace zanvi::service {

// The full-tunnel core and who owns it. Not thread-safe: the service calls it
// with its one lock held.
class CoreLauncher {
 public:
  explicit CoreLauncher(ServicePaths paths) : paths_(std::move(paths)) {}

  // Stops whatever core runs, whoever owns it, and launches a new one owned by `serial`, its
  // hop keyed and its direct rule written for the caller (`hop`).
  core_launch::LaunchOutcome startCore(std::uint64_t serial, const core_launch::TunnelHop& hop);
  // Stops the core only if `serial` owns it.
  void stopCoreIfOwner(std::uint64_t serial);
  // Stops the core if one runs; the owner stays as it is.
  void stopCore();

  std::uint64_t owner() const { return owner_; }
  void clearOwner() { owner_ = 0; }
  // Tells apart successive cores: a watcher holding an older value knows its core is gone.
  std::uint64_t generation() const { return generation_; }
  // True when the core a watcher took at `generation` has ended or was replaced.
  bool watchedCoreGone(std::uint64_t generation);
  // The exit code of a core that ended by itself; 0 when none did.
  std::uint32_t endedCoreExitCode();
  const ServicePaths& paths() const { return paths_; }

 private:
  ServicePaths paths_;
  os::ChildProcess process_;
  std::uint64_t owner_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t launches_ = 0;
};

}  // namespace zanvi::service
