#pragma once

// A value that a callback delivers once, and the one coroutine waiting for it: the channel's
// replies, the name lookup and the wait for a state change all meet their waiter this way.

#include <coroutine>
#include <optional>
#include <type_traits>
#include <utility>

namespace zanvi {

template <typename T>
class OneShot {
 public:
  bool done() const { return _value.has_value(); }

  // The first delivery wins; later ones are dropped. Resumes the waiter, if one waits.
  void deliver(T value) {
    if (_value) {
      return;
    }
    _value.emplace(std::move(value));
    if (auto waiting = std::exchange(_waiter, {})) {
      waiting.resume();
    }
  }

  // co_await shot.wait(): the delivered value. The awaiting frame must keep the shot alive
  // (hold it in a shared_ptr the callback also holds, or as a local).
  struct Awaiter {
    OneShot* shot;
    bool await_ready() const noexcept { return shot->done(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { shot->_waiter = handle; }
    T await_resume() { return std::move(*shot->_value); }
  };
  // A plain pointer: GCC 12 destroys a braced temporary awaiter with a non-trivial member twice.
  static_assert(std::is_trivially_destructible_v<Awaiter>);

  Awaiter wait() { return Awaiter{this}; }

 private:
  std::optional<T> _value;
  std::coroutine_handle<> _waiter;
};

}  // namespace zanvi
