/*
 * Runs posted jobs and timer ticks one at a time on the thread that calls runUntil. The mutex
 * guards both lists, and a job or tick runs after it is released, so it may itself post or add a
 * timer.
 */
#include "host/desktop_vless/ui_loop.h"

namespace zanvi::host {

void PlainUiLoop::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void PlainUiLoop::startRepeatingTimer(std::chrono::milliseconds period,
                                      std::function<void()> tick) {
  std::lock_guard lock(mutex_);
  timers_.push_back({period, std::chrono::steady_clock::now() + period, std::move(tick)});
}

bool PlainUiLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done && done()) {
      return true;
    }
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      auto now = std::chrono::steady_clock::now();
      if (now >= end) {
        // Called with the mutex held, so done must not post or start a timer.
        return done && done();
      }
      // Jobs go first; timers are examined once the queue is empty.
      if (!jobs_.empty()) {
        next = std::move(jobs_.front());
        jobs_.pop_front();
      } else {
        auto wakeAt = end;
        for (auto& timer : timers_) {
          if (timer.due <= now) {
            // Counted from now, so a late timer ticks once instead of catching up: period 1000,
            // due 5000, seen 7300, next 8300.
            timer.due = now + timer.period;
            next = timer.tick;
            break;
          }
          wakeAt = std::min(wakeAt, timer.due);
        }
        if (!next) {
          wake_.wait_until(lock, wakeAt);
          continue;
        }
      }
    }
    next();
  }
}

void PlainUiLoop::runFor(std::chrono::milliseconds duration) {
  runUntil({}, duration);
}

}  // namespace zanvi::host
