#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "engine/build_settings.h"
#include "fixtures/mock-backend/mock_backend.h"

namespace zanvi::testing {

inline void ensureApp() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "app_account_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
}

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error,
                          bool& done, QEventLoop& loop) {
  try {
    out.emplace(co_await task);
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr& error, bool& done,
                                 QEventLoop& loop) {
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

inline void spin(bool& done, QEventLoop& loop, std::chrono::milliseconds limit) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(limit);
  if (!done) {
    loop.exec();
  }
  if (!done) {
    throw std::runtime_error("the task did not finish in time");
  }
}
}  // namespace detail

// Runs a task on the event loop until it finishes; rethrows what it threw.
template <typename T>
T run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QEventLoop loop;
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  auto runner = detail::capture(std::move(task), out, error, done, loop);
  detail::spin(done, loop, limit);
  if (error) {
    std::rethrow_exception(error);
  }
  return std::move(*out);
}

inline void run(QCoro::Task<void> task,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QEventLoop loop;
  std::exception_ptr error;
  bool done = false;
  auto runner = detail::capture(std::move(task), error, done, loop);
  detail::spin(done, loop, limit);
  if (error) {
    std::rethrow_exception(error);
  }
}

// Lets queued work (fire-and-forget requests, store writes) finish.
inline void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(150)) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` holds or `limit` has passed; whether it came. Waiting for
// the fact instead of for a while keeps a case right on a loaded machine.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    settle(std::chrono::milliseconds(5));
  }
  return true;
}

// Counts the emissions of one signal.
class SignalCounter {
 public:
  template <typename Sender, typename Signal>
  SignalCounter(Sender* sender, Signal signal) {
    QObject::connect(sender, signal, &_context, [this] { ++_count; });
  }
  int count() const { return _count; }

 private:
  QObject _context;
  int _count = 0;
};

// Deployment values that point every backend and probe address at the mock.
inline BuildSettings settingsFor(const MockBackend& backend) {
  BuildSettings settings = BuildSettings::defaults();
  const std::string base = backend.baseUrl();
  settings.backendBaseUrl = base;
  settings.siteOrigin = "https://site.example";
  settings.ruleSetBase = base + "/rules";
  settings.diagDomesticSearch = base + "/search";
  settings.diagDomesticState = base + "/state";
  settings.diagDomesticSocial = base + "/social";
  settings.diagSpeedTest = base + "/speed";
  settings.diagCodeHost = base + "/code";
  settings.diagBlocked = base + "/blocked";
  return settings;
}

// Settings whose backend host cannot be resolved, for offline cases.
inline BuildSettings offlineSettings() {
  BuildSettings settings = BuildSettings::defaults();
  settings.backendBaseUrl = "http://no-such-host.invalid";
  return settings;
}

}  // namespace zanvi::testing
