#include "host/window/qt_ui_loop.h"

#include <QMetaObject>
#include <QTimer>

namespace zanvi::host {

void QtUiLoop::post(std::function<void()> job) {
  // QPointer is not thread-safe to dereference off its thread, but reading it
  // to hand the pointer to Qt is: invokeMethod copes with a dead receiver only
  // through the receiver's own thread, so posting stays valid until the
  // context is destroyed at shutdown, after the module has stopped.
  QObject* context = context_.data();
  if (context == nullptr) {
    return;
  }
  QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
}

void QtUiLoop::startRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick) {
  if (context_.isNull()) {
    return;
  }
  auto* timer = new QTimer(context_.data());
  timer->setInterval(period);
  QObject::connect(timer, &QTimer::timeout, context_.data(), std::move(tick));
  timer->start();
}

}  // namespace zanvi::host
