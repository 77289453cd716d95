#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "service/connection_slots.h"
#include "service/core_launcher.h"
#include "service/service_paths.h"
#include "service/stop_event.h"

namespace zanvi::service {

// The one record of a service process, shared by the listener, the connection
// workers and the stop path.
struct ServiceState {
  explicit ServiceState(ServicePaths servicePaths)
      : paths(servicePaths), core(std::move(servicePaths)) {}

  const ServicePaths paths;
  StopEvent stop;
  std::atomic<int> activeWorkers{0};
  ConnectionSlots slots;
  // Connection serials start at 1; 0 means nobody. Counted without the lock,
  // so accepting a client never waits behind a core start.
  std::atomic<std::uint64_t> nextSerial{1};

  std::mutex lock;    // guards the core
  CoreLauncher core;  // the core record and its owner
};

}  // namespace zanvi::service
