#include "service/service_run.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "os/private_file.h"
#include "service/pipe_server.h"

namespace zanvi::service {

void runServiceBody(ServiceState& state, const std::function<void()>& ready) {
  os::makeServiceOnlyFolder(state.paths.logFolder);

  runPipeListener(state, ready);

  {
    std::lock_guard lock(state.lock);
    state.core.stopCore();
    state.core.clearOwner();
    // Nothing of ours outlives a clean stop. A crash leaves the block in the system, where
    // the restarted service finds it (block-status) and keeps it until it is lifted.
    state.block->lift();
  }
  // Workers are not joined; they see the stop event within a tick. Give them
  // that long so none is cut off while it still holds the lock.
  for (int i = 0; i < 20 && state.activeWorkers.load() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds{50});
  }
}

}  // namespace zanvi::service
