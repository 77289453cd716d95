#pragma once

// Shared pieces of the connection tests: a Qt application for queued
// deliveries, an event pump, a gate a coroutine can wait on, and a host that
// answers the desktop channel from a script.

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/vpn/desktop_channel.h"
#include "channel/method_channel.h"

namespace zanvi::testing {

inline void ensureQtApp() {
  static int argc = 1;
  static char name[] = "connection-tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  (void)app;
}

// Runs every queued delivery (channel replies, pushed calls) until none is left.
inline void pump() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A value a coroutine waits for until the test opens the gate.
template <typename T>
class Gate {
 public:
  void open(T value) {
    value_ = std::move(value);
    if (auto waiting = std::exchange(waiter_, {})) {
      waiting.resume();
    }
  }
  bool waiting() const { return bool(waiter_); }

  auto operator co_await() {
    struct Awaiter {
      Gate& gate;
      bool await_ready() const noexcept { return gate.value_.has_value(); }
      void await_suspend(std::coroutine_handle<> handle) noexcept { gate.waiter_ = handle; }
      T await_resume() { return *std::exchange(gate.value_, std::nullopt); }
    };
    return Awaiter{*this};
  }

 private:
  std::optional<T> value_;
  std::coroutine_handle<> waiter_;
};

template <typename T>
QCoro::Task<T> through(Gate<T>* gate) {
  co_return co_await *gate;
}

// The host end of the desktop channel. Methods with a scripted answer are
// answered at once; the others are held until the test answers them.
class ScriptedHost {
 public:
  using Answer = std::function<void(const channel::MethodCall&, channel::MethodResult&)>;

  explicit ScriptedHost(channel::BinaryMessenger& messenger)
      : channel_(messenger, std::string(DesktopChannel::kName)) {
    attach();
  }

  void attach() {
    channel_.setMethodCallHandler(
        [this](channel::MethodCall call, std::unique_ptr<channel::MethodResult> result) {
          calls.push_back(call);
          auto it = answers.find(call.method);
          if (it != answers.end()) {
            it->second(call, *result);
          } else {
            held.emplace_back(call.method, std::move(result));
          }
        });
  }
  void detach() { channel_.setMethodCallHandler({}); }

  void answer(const std::string& method, channel::Value value) {
    answers[method] = [value](const channel::MethodCall&, channel::MethodResult& result) {
      result.success(value);
    };
  }
  void fail(const std::string& method, std::string code, std::string message) {
    answers[method] = [code, message](const channel::MethodCall&, channel::MethodResult& result) {
      result.error(code, message);
    };
  }
  void push(const std::string& method, channel::Value argument) {
    channel_.invokeMethod(method, std::move(argument));
  }

  int count(const std::string& method) const {
    int n = 0;
    for (const auto& call : calls) {
      n += call.method == method ? 1 : 0;
    }
    return n;
  }
  const channel::MethodCall* last(const std::string& method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->method == method) {
        return &*it;
      }
    }
    return nullptr;
  }

  std::vector<channel::MethodCall> calls;
  std::map<std::string, Answer> answers;
  std::vector<std::pair<std::string, std::unique_ptr<channel::MethodResult>>> held;

 private:
  channel::MethodChannel channel_;
};

}  // namespace zanvi::testing
