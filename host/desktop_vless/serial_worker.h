#pragma once

// One background thread that runs tasks strictly in call order. The queue
// lock guards only pushing and popping; the run lock is held while a task's
// work runs, so the shutdown path can wait for running work by taking it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zanvi::host {

class SerialWorker {
 public:
  using Job = std::function<void()>;

  // Jobs take runLock() themselves around their work.
  SerialWorker() = default;
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void start();
  void push(Job job);
  std::mutex& runLock() { return runLock_; }

 private:
  void loop();

  std::mutex queueLock_;
  std::condition_variable queueSignal_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::mutex runLock_;
  std::thread thread_;
};

}  // namespace zanvi::host
