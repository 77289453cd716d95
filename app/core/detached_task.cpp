/*
 * Awaits the task inside a second coroutine, which turns a std::exception into text, passes it to
 * `tell` and then logs it.
 */
#include "app/core/detached_task.h"

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"

namespace zanvi {

namespace {

// Parameters are taken by value so that the coroutine frame owns them after runDetached() has
// returned.
QCoro::Task<void> guarded(QCoro::Task<void> task, QString what,
                          std::function<void(const QString&)> tell) {
  try {
    co_await std::move(task);
  } catch (const std::exception& failure) {
    const QString why = failureText(failure);
    if (tell) {
      tell(why);
    }
    diagnostic(what + QStringLiteral(" failed: ") + why);
  }
}

}  // namespace

void runDetached(QCoro::Task<void> task, QString what, std::function<void(const QString&)> tell) {
  [[maybe_unused]] auto running = guarded(std::move(task), std::move(what), std::move(tell));
}

}  // namespace zanvi
