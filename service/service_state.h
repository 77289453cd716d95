#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "service/connection_slots.h"
#include "service/core_launcher.h"
#include "service/internet_block.h"
#include "service/service_paths.h"
#include "service/stop_event.h"

namespace zanvi::service {

// The one record of a service process, shared by the listener, the connection
// workers and the stop path.
struct ServiceState {
  ServiceState(ServicePaths servicePaths, std::unique_ptr<InternetBlock> internetBlock)
      : paths(servicePaths), core(std::move(servicePaths)), block(std::move(internetBlock)) {}

  const ServicePaths paths;
  StopEvent stop;
  std::atomic<int> activeWorkers{0};
  ConnectionSlots slots;
  // Connection serials start at 1; 0 means nobody. Counted without the lock,
  // so accepting a client never waits behind a core start.
  std::atomic<std::uint64_t> nextSerial{1};

  std::mutex lock;    // guards the core and the block
  CoreLauncher core;  // the core record and its owner
  // The kill switch's block: service-wide, owned by no connection; it outlives them all.
  std::unique_ptr<InternetBlock> block;
};

}  // namespace zanvi::service
