#pragma once

#include <functional>

#include "service/service_state.h"

namespace zanvi::service {

// Serves the service's pipe until `state.stop` is set: one worker thread per
// connection, each speaking the start/stop protocol. `ready` runs once, after
// the first attempt to take the pipe name. Runs on the service thread.
void runPipeListener(ServiceState& state, const std::function<void()>& ready);

}  // namespace zanvi::service
