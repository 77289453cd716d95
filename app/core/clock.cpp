#include "app/core/clock.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <coroutine>

namespace zanvi {

namespace {

class SystemTicker final : public Clock::Ticker {
 public:
  SystemTicker(std::chrono::milliseconds interval, std::function<void()> callback) {
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, std::move(callback));
    timer_.start();
  }

 private:
  QTimer timer_;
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
  bool await_ready() const noexcept { return deadline <= clock->elapsedMs_; }
  void await_suspend(std::coroutine_handle<> handle) {
    clock->schedule(deadline, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

struct ManualClock::TickState {
  bool alive = true;
  std::int64_t step = 1;
  std::function<void()> callback;
};

class ManualClock::ManualTicker final : public Clock::Ticker {
 public:
  explicit ManualTicker(std::shared_ptr<TickState> state) : state_(std::move(state)) {}
  ~ManualTicker() override { state_->alive = false; }

 private:
  std::shared_ptr<TickState> state_;
};

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) {}

// Coroutines still asleep are abandoned with the clock; their frames belong to
// the tasks that await them.
ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const {
  return start_.addMSecs(elapsedMs_);
}

QCoro::Task<void> ManualClock::sleep(std::chrono::milliseconds duration) {
  co_await Awaiter{this, elapsedMs_ + duration.count()};
}

std::unique_ptr<Clock::Ticker> ManualClock::every(std::chrono::milliseconds interval,
                                                  std::function<void()> callback) {
  auto state = std::make_shared<TickState>();
  state->step = std::max<std::int64_t>(1, interval.count());
  state->callback = std::move(callback);
  scheduleTick(state);
  return std::make_unique<ManualTicker>(state);
}

void ManualClock::scheduleTick(const std::shared_ptr<TickState>& state) {
  schedule(elapsedMs_ + state->step, [this, state] {
    if (!state->alive) {
      return;
    }
    scheduleTick(state);
    state->callback();
  });
}

void ManualClock::schedule(std::int64_t deadline, std::function<void()> action) {
  due_.emplace(Key{deadline, nextSeq_++}, std::move(action));
}

void ManualClock::advance(std::chrono::milliseconds duration) {
  const std::int64_t target = elapsedMs_ + duration.count();
  while (!due_.empty() && due_.begin()->first.first <= target) {
    auto node = due_.extract(due_.begin());
    elapsedMs_ = std::max(elapsedMs_, node.key().first);
    node.mapped()();
  }
  elapsedMs_ = target;
}

}  // namespace zanvi
