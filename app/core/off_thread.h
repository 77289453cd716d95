#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace zanvi {

// Runs `job` (which must not throw) on the shared thread pool; the future carries its result.
// Parsing and encoding a thousand keys take the UI thread long enough to drop frames. A plain
// function, not a coroutine: the job is built outside any coroutine frame.
template <typename Job>
auto offThread(Job job) -> QFuture<decltype(job())> {
  using Result = decltype(job());
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, job = std::move(job)]() mutable {
    promise->addResult(job());
    promise->finish();
  });
  return future;
}

}  // namespace zanvi
