#pragma once

// The host module's only way to the UI thread: post a callable to it and run
// a repeating timer on it. On Qt this is a queued invocation and a QTimer; in
// tests, PlainUiLoop.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zanvi::host {

class UiLoop {
 public:
  virtual ~UiLoop() = default;
  // Thread-safe: runs `job` on the UI thread, later, in posting order.
  virtual void post(std::function<void()> job) = 0;
  // Called on the UI thread: runs `tick` there every `period` from now on.
  virtual void startRepeatingTimer(std::chrono::milliseconds period,
                                   std::function<void()> tick) = 0;
};

// A loop that runs on whichever thread calls runUntil(): posted jobs first,
// then the timers that are due.
class PlainUiLoop : public UiLoop {
 public:
  void post(std::function<void()> job) override;
  void startRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick) override;

  // Runs until `done` holds (checked after every job and tick) or `limit`
  // passes; returns whether `done` held.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  void runFor(std::chrono::milliseconds duration);

 private:
  struct Timer {
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
    std::function<void()> tick;
  };
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<Timer> timers_;
};

}  // namespace zanvi::host
