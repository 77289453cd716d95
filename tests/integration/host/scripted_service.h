#pragma once

// A stand-in for the tunnel service's socket: accepts one connection, answers
// "start" with a scripted reply, answers "stop" with "ok", and on request
// sends an exit notice or drops the connection.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/message_pipe.h"

namespace zanvi::host::testing {

class ScriptedService {
 public:
  // `answer` nullopt: read "start" and never answer.
  ScriptedService(const std::string& path, std::optional<std::string> answer)
      : listener_(os::PipeListener::listen(path)) {
    thread_ = std::thread([this, answer] { serve(answer); });
  }
  ~ScriptedService() {
    done_ = true;
    if (listener_) {
      listener_->stop();
    }
    thread_.join();
  }
  bool listening() const { return listener_.has_value(); }
  std::vector<std::string> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  void sendNotice(std::string notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
  }
  void dropConnection() { drop_ = true; }

 private:
  void serve(const std::optional<std::string>& answer) {
    if (!listener_) {
      return;
    }
    auto connection = listener_->accept();
    if (!connection) {
      return;
    }
    bool answered = false;
    while (!done_ && !drop_) {
      if (auto message = connection->read(std::chrono::milliseconds{50})) {
        {
          std::lock_guard lock(mutex_);
          received_.push_back(*message);
        }
        if (message->starts_with("start") && answer) {
          connection->write(*answer, std::chrono::milliseconds{1000});
          answered = true;
        } else if (*message == "stop") {
          connection->write("ok", std::chrono::milliseconds{1000});
        }
      }
      std::lock_guard lock(mutex_);
      if (answered && !notice_.empty()) {
        connection->write(notice_, std::chrono::milliseconds{1000});
        notice_.clear();
      }
    }
    connection->close();
  }

  std::optional<os::PipeListener> listener_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> drop_{false};
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::string notice_;
};

}  // namespace zanvi::host::testing
