/*
 * Runs pushed jobs on the thread that start creates. Call start once: assigning over a running
 * std::thread ends the program. Jobs pushed earlier wait in the queue.
 */
#include "host/desktop_vless/serial_worker.h"

namespace zanvi::host {

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(queueLock_);
    stopping_ = true;
  }
  queueSignal_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void SerialWorker::start() {
  thread_ = std::thread([this] { loop(); });
}

void SerialWorker::push(Job job) {
  {
    std::lock_guard lock(queueLock_);
    queue_.push_back(std::move(job));
  }
  queueSignal_.notify_one();
}

void SerialWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(queueLock_);
      queueSignal_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping wins over queued jobs, which are discarded; one already running finishes before
      // the join.
      if (stopping_) {
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace zanvi::host
