/*
 * Steps a ManualClock by hand to check when sleeping coroutines and repeating tickers run. A
 * sleeper suspends on the clock, then writes its name and the clock's current time into a trace,
 * so one comparison covers both wake order and wake time. Nothing wakes until a test calls
 * advance.
 */
#include "app/core/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zanvi {
namespace {

using namespace std::chrono_literals;

QCoro::Task<void> sleeper(Clock& clock, std::chrono::milliseconds d, std::string name,
                          std::vector<std::string>& trace) {
  co_await clock.sleep(d);
  trace.push_back(name + "@" + std::to_string(clock.steadyMs()));
}

TEST(ManualClock, WakesSleepersInDeadlineOrderAtTheirDeadline) {
  ManualClock clock;
  std::vector<std::string> trace;
  auto a = sleeper(clock, 800ms, "a", trace);
  auto b = sleeper(clock, 300ms, "b", trace);
  auto c = sleeper(clock, 300ms, "c", trace);
  clock.advance(299ms);
  EXPECT_TRUE(trace.empty());
  // The clock goes from 299 to 899, past both deadlines. Each sleeper must still see its own
  // deadline as the time, and b and c, both due at 300, wake in the order they started.
  clock.advance(600ms);
  EXPECT_EQ(trace, (std::vector<std::string>{"b@300", "c@300", "a@800"}));
  EXPECT_EQ(clock.steadyMs(), 899);
  EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addMSecs(899));
}

TEST(ManualClock, TickerRepeatsUntilDestroyed) {
  ManualClock clock;
  int ticks = 0;
  auto ticker = clock.every(1000ms, [&] { ++ticks; });
  clock.advance(3500ms);
  EXPECT_EQ(ticks, 3);
  ticker.reset();
  clock.advance(5000ms);
  EXPECT_EQ(ticks, 3);
}

TEST(ManualClock, SleepStartedDuringAdvanceFiresInTheSameAdvance) {
  ManualClock clock;
  std::vector<std::string> trace;
  QCoro::Task<void> chained;
  // The tick at 100 starts a sleep due at 150. The tick at 200 finds the trace filled and starts
  // no other.
  auto ticker = clock.every(100ms, [&] {
    if (trace.empty()) {
      chained = sleeper(clock, 50ms, "inner", trace);
    }
  });
  clock.advance(200ms);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner@150"}));
}

}  // namespace
}  // namespace zanvi
