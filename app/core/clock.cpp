/*
 * Provides a real clock on Qt timers and a manual one driven by a queue of due actions. In the
 * manual clock, sleeps and ticks both become entries in one map ordered by deadline, then by
 * arrival. Time stands still until advance() runs those entries, on the caller's stack.
 */
#include "app/core/clock.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <coroutine>

namespace zanvi {

namespace {

class SystemTicker final : public Clock::Ticker {
 public:
  SystemTicker(std::chrono::milliseconds interval, std::function<void()> callback) {
    _timer.setInterval(interval);
    QObject::connect(&_timer, &QTimer::timeout, std::move(callback));
    _timer.start();
  }

 private:
  QTimer _timer;
};

class SystemClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  std::int64_t steadyMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  QCoro::Task<void> sleep(std::chrono::milliseconds duration) override {
    co_await QCoro::sleepFor(duration);
  }
  std::unique_ptr<Ticker> every(std::chrono::milliseconds interval,
                                std::function<void()> callback) override {
    return std::make_unique<SystemTicker>(interval, std::move(callback));
  }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

struct ManualClock::Awaiter {
  ManualClock* clock;
  std::int64_t deadline;
  // A zero or negative sleep is already due, so the coroutine goes on without entering the queue.
  bool await_ready() const noexcept { return deadline <= clock->_elapsedMs; }
  void await_suspend(std::coroutine_handle<> handle) {
    clock->schedule(deadline, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

// Shared by the ticker and its queued action, so the action can still read it after the ticker is
// gone.
struct ManualClock::TickState {
  bool alive = true;
  std::int64_t step = 1;
  std::function<void()> callback;
};

class ManualClock::ManualTicker final : public Clock::Ticker {
 public:
  explicit ManualTicker(std::shared_ptr<TickState> state) : _state(std::move(state)) {}
  // Only marks the state: the queued entry still counts in pending() until its deadline, when it
  // returns without rescheduling.
  ~ManualTicker() override { _state->alive = false; }

 private:
  std::shared_ptr<TickState> _state;
};

ManualClock::ManualClock(QDateTime start) : _start(std::move(start)) {}

// Coroutines still asleep are abandoned with the clock; their frames belong to
// the tasks that await them.
ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const {
  return _start.addMSecs(_elapsedMs);
}

QCoro::Task<void> ManualClock::sleep(std::chrono::milliseconds duration) {
  co_await Awaiter{this, _elapsedMs + duration.count()};
}

std::unique_ptr<Clock::Ticker> ManualClock::every(std::chrono::milliseconds interval,
                                                  std::function<void()> callback) {
  auto state = std::make_shared<TickState>();
  // At least 1 ms, since a step of 0 would reschedule at the same moment and keep advance()
  // looping forever.
  state->step = std::max<std::int64_t>(1, interval.count());
  state->callback = std::move(callback);
  scheduleTick(state);
  return std::make_unique<ManualTicker>(state);
}

void ManualClock::scheduleTick(const std::shared_ptr<TickState>& state) {
  schedule(_elapsedMs + state->step, [this, state] {
    if (!state->alive) {
      return;
    }
    // The next tick is queued first, counted from this deadline; a callback that destroys its
    // ticker just leaves that entry to end quietly.
    scheduleTick(state);
    state->callback();
  });
}

void ManualClock::schedule(std::int64_t deadline, std::function<void()> action) {
  _due.emplace(Key{deadline, _nextSeq++}, std::move(action));
}

void ManualClock::advance(std::chrono::milliseconds duration) {
  const std::int64_t target = _elapsedMs + duration.count();
  while (!_due.empty() && _due.begin()->first.first <= target) {
    // Taken out before it runs, because the action may add entries to the map.
    auto node = _due.extract(_due.begin());
    // Time stands at the deadline while the action runs. With a 30 ms ticker started at 0,
    // advance(100) fires at 30, 60 and 90, ends at 100 and leaves the next tick at 120.
    _elapsedMs = std::max(_elapsedMs, node.key().first);
    node.mapped()();
  }
  _elapsedMs = target;
}

}  // namespace zanvi
