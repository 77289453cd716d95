#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace zanvi::service {

// Set once when the service is told to stop. Waiters wake, and a registered
// hook (the listener's wake-up) runs, so nothing blocks past the stop.
class StopEvent {
 public:
  void set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
    if (hook_) {
      hook_();
    }
  }

  bool isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }

  // True when set within `limit`.
  bool waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return set_; });
  }

  // `hook` runs on set(), or at once when already set. Cleared with nullptr
  // before whatever it touches goes away.
  void setHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
    if (set_ && hook_) {
      hook_();
    }
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
  std::function<void()> hook_;
};

}  // namespace zanvi::service
