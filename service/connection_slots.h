#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace zanvi::service {

// How many connections the service serves at once, in all and per user: each holds a thread
// of the service's, so any local user could otherwise make it hold thousands. A connection
// beyond either limit is closed at accept, unanswered.
class ConnectionSlots {
 public:
  static constexpr int kTotal = 32;
  static constexpr int kPerUser = 4;

  // Takes a slot for a connection of `uid` (nullopt: the system does not say, only the total
  // counts); false when none is free.
  bool take(std::optional<std::uint32_t> uid);
  void give(std::optional<std::uint32_t> uid);

 private:
  std::mutex lock_;
  int total_ = 0;
  std::map<std::uint32_t, int> perUser_;
};

}  // namespace zanvi::service
