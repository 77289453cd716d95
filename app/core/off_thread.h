#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace zanvi {

// The pool background jobs run on. Its threads run a step below the UI thread (see
// os/thread_priority.h): on a busy core, a thousand keys being parsed do not hold back the
// window's frames, and on an idle one they run as fast as before.
QThreadPool& backgroundPool();
// Puts the calling thread below the UI thread, once per thread: for the pool's jobs and for
// workers of their own (the secure store's).
void enterBackground();

// Runs `job` (which must not throw) on the background pool; the future carries its result.
// Parsing and encoding a thousand keys take the UI thread long enough to drop frames. A plain
// function, not a coroutine: the job is built outside any coroutine frame.
template <typename Job>
auto offThread(Job job) -> QFuture<decltype(job())> {
  using Result = decltype(job());
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  promise->start();
  backgroundPool().start([promise, job = std::move(job)]() mutable {
    enterBackground();
    promise->addResult(job());
    promise->finish();
  });
  return future;
}

}  // namespace zanvi
