#pragma once

#include <functional>

#include "service/service_state.h"

namespace zanvi::service {

// The service's life once the platform has set it up: makes the log folder,
// serves the pipe until the stop event, then stops the core and lets the
// connection workers end. `ready` runs once the pipe has been tried.
void runServiceBody(ServiceState& state, const std::function<void()>& ready);

}  // namespace zanvi::service
