#pragma once

#include <QDateTime>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace zanvi {

// Every wait and timer of the app goes through one Clock, so tests can run
// seconds of connection life in compressed time (ManualClock).
class Clock {
 public:
  // Stops its callback when destroyed.
  class Ticker {
   public:
    virtual ~Ticker() = default;
  };

  virtual ~Clock() = default;

  virtual QDateTime now() const = 0;
  // Milliseconds on a steady clock, for measuring durations.
  virtual std::int64_t steadyMs() const = 0;
  virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;
  // Calls `callback` every `interval` until the returned ticker is destroyed.
  virtual std::unique_ptr<Ticker> every(std::chrono::milliseconds interval,
                                        std::function<void()> callback) = 0;

  // The real clock over Qt's event loop.
  static Clock& system();
};

// A clock that only moves when told to; sleepers and tickers fire in deadline
// order while it advances.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
  ~ManualClock() override;

  QDateTime now() const override;
  std::int64_t steadyMs() const override { return _elapsedMs; }
  QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;
  std::unique_ptr<Ticker> every(std::chrono::milliseconds interval,
                                std::function<void()> callback) override;

  // Moves time forward, firing everything that falls due on the way.
  void advance(std::chrono::milliseconds duration);
  // Number of sleepers and tickers waiting.
  std::size_t pending() const { return _due.size(); }

 private:
  struct Awaiter;
  struct TickState;
  class ManualTicker;
  using Key = std::pair<std::int64_t, std::uint64_t>;  // deadline, order of arrival

  void schedule(std::int64_t deadline, std::function<void()> action);
  void scheduleTick(const std::shared_ptr<TickState>& state);

  QDateTime _start;
  std::int64_t _elapsedMs = 0;
  std::uint64_t _nextSeq = 0;
  std::map<Key, std::function<void()>> _due;
};

}  // namespace zanvi
