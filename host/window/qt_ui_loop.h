#pragma once

// The channel module's way onto the Qt UI thread: posted jobs become queued
// invocations on a context object that lives there, timers are QTimers.

#include <QObject>
#include <QPointer>

#include "host/desktop_vless/ui_loop.h"

namespace zanvi::host {

class QtUiLoop final : public UiLoop {
 public:
  // `context` lives on the UI thread; jobs posted after it is gone are dropped.
  explicit QtUiLoop(QObject* context) : context_(context) {}

  void post(std::function<void()> job) override;
  void startRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick) override;

 private:
  QPointer<QObject> context_;
};

}  // namespace zanvi::host
