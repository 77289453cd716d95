/*
 * Awaits a task inside a coroutine that turns its exceptions into diagnostics.
 */
#include "app/features/auth/detached_task.h"

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"

namespace zanvi {

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& failure) {
    diagnostic(what + QStringLiteral(" failed: ") + failureText(failure));
  }
}

}  // namespace

void runDetached(QCoro::Task<void> task, QString what) {
  // Discarding a QCoro task does not cancel it; the frame holds both arguments by value.
  [[maybe_unused]] auto running = guarded(std::move(task), std::move(what));
}

}  // namespace zanvi
