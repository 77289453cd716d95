#include "service/connection_slots.h"

#include <gtest/gtest.h>

namespace zanvi::service {
namespace {

// Users fill their own share, the total caps them all, and a slot given back serves again.
TEST(ConnectionSlots, CapsEachUserAndTheTotal) {
  ConnectionSlots slots;
  for (int i = 0; i < ConnectionSlots::kPerUser; ++i) {
    ASSERT_TRUE(slots.take(1000u)) << i;
  }
  EXPECT_FALSE(slots.take(1000u)) << "one user over their share";
  EXPECT_TRUE(slots.take(1001u)) << "another user still gets in";
  slots.give(1000u);
  EXPECT_TRUE(slots.take(1000u)) << "a slot given back";

  // Taken so far: 1000 ×4, 1001 ×1. Fill the rest with other users, then none gets in.
  int taken = ConnectionSlots::kPerUser + 1;
  for (std::uint32_t uid = 2000; taken < ConnectionSlots::kTotal; ++uid) {
    for (int i = 0; i < ConnectionSlots::kPerUser && taken < ConnectionSlots::kTotal; ++i) {
      ASSERT_TRUE(slots.take(uid));
      ++taken;
    }
  }
  EXPECT_FALSE(slots.take(3000u)) << "a new user over the total";
  EXPECT_FALSE(slots.take(std::nullopt)) << "a connection whose user is unknown, over the total";
  slots.give(1001u);
  EXPECT_TRUE(slots.take(std::nullopt)) << "the unknown user counts against the total alone";
  EXPECT_FALSE(slots.take(1001u));
}

}  // namespace
}  // namespace zanvi::service
