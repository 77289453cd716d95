/*
 * Counts open connections under one lock; each take() that returned true needs exactly one give()
 * with the same uid.
 */
#include "service/connection_slots.h"

namespace zanvi::service {

bool ConnectionSlots::take(std::optional<std::uint32_t> uid) {
  std::lock_guard guard(lock_);
  if (total_ >= kTotal || (uid && perUser_[*uid] >= kPerUser)) {
    return false;
  }
  ++total_;
  if (uid) {
    ++perUser_[*uid];
  }
  return true;
}

void ConnectionSlots::give(std::optional<std::uint32_t> uid) {
  std::lock_guard guard(lock_);
  --total_;
  // Erasing at zero keeps only users with open connections in the map.
  if (uid && --perUser_[*uid] <= 0) {
    perUser_.erase(*uid);
  }
}

}  // namespace zanvi::service
