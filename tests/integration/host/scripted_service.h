#pragma once

// A stand-in for the tunnel service's socket: serves each connection on a
// thread of its own, answers "start" with a scripted reply, "stop" and "unblock" with
// "ok" and "block-status" with the block it was given, and on request sends an
// exit notice or drops the connection (and serves no more).

#include <atomic>
#include <memory>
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
    for (auto& connection : connections_) {
      connection.join();
    }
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
  void setBlocked(bool blocked) { blocked_ = blocked; }

 private:
  void serve(const std::optional<std::string>& answer) {
    if (!listener_) {
      return;
    }
    while (!done_ && !drop_) {
      auto connection = listener_->accept();
      if (!connection) {
        return;
      }
      connections_.emplace_back(
          [this, answer, pipe = std::make_shared<os::PipeConnection>(std::move(*connection))] {
            serveOne(*pipe, answer);
            pipe->close();
          });
    }
  }

  void serveOne(os::PipeConnection& connection, const std::optional<std::string>& answer) {
    bool answered = false;
    while (!done_ && !drop_) {
      os::PipeConnection::ReadStatus status{};
      if (auto message = connection.read(std::chrono::milliseconds{50}, 65536, &status)) {
        {
          std::lock_guard lock(mutex_);
          received_.push_back(*message);
        }
        if (message->starts_with("start") && answer) {
          connection.write(*answer, std::chrono::milliseconds{1000});
          answered = true;
        } else if (*message == "stop" || *message == "unblock") {
          connection.write("ok", std::chrono::milliseconds{1000});
        } else if (*message == "block-status") {
          connection.write(blocked_ ? "ok\non" : "ok\noff", std::chrono::milliseconds{1000});
        }
      } else if (status != os::PipeConnection::ReadStatus::timedOut) {
        return;  // the host closed it
      }
      std::lock_guard lock(mutex_);
      if (answered && !notice_.empty()) {
        connection.write(notice_, std::chrono::milliseconds{1000});
        notice_.clear();
      }
    }
  }

  std::optional<os::PipeListener> listener_;
  std::thread thread_;
  std::vector<std::thread> connections_;  // the accepting thread's alone until it has ended
  std::atomic<bool> done_{false};
  std::atomic<bool> drop_{false};
  std::atomic<bool> blocked_{false};
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::string notice_;
};

}  // namespace zanvi::host::testing
