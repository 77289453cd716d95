/*
 * Joins two endpoints in one process so that a message sent on one runs the handler registered on
 * the other. The job goes through the receiver's run(), which hands it to that side's poster or
 * calls it at once, and the answer travels back through the sender's run() in the same way. The
 * handler is looked up when the job runs, not when the message is sent.
 */
#include "channel/binary_messenger.h"

#include <utility>

namespace zanvi::channel {

class InProcessLink::Endpoint : public BinaryMessenger {
 public:
  void send(const std::string& channel, const Bytes& message, BinaryReply reply) override {
    // The reply comes back on the sending side's poster.
    BinaryReply back;
    if (reply) {
      back = [self = this, reply = std::move(reply)](const Bytes& answer) {
        self->run([reply, answer] { reply(answer); });
      };
    }
    peer_->run([peer = peer_, channel, message, back = std::move(back)] {
      BinaryHandler handler = peer->handlerFor(channel);
      if (!handler) {
        if (back) {
          back(Bytes{});
        }
        return;
      }
      // A send without a reply still gives the handler a callable one, because calling an empty
      // std::function throws.
      handler(message, back ? back : BinaryReply([](const Bytes&) {}));
    });
  }

  void setMessageHandler(const std::string& channel, BinaryHandler handler) override {
    std::lock_guard lock(mutex_);
    if (handler) {
      handlers_[channel] = std::move(handler);
    } else {
      handlers_.erase(channel);
    }
  }

  // Returns a copy, so the handler runs with the mutex released and may itself install or remove
  // handlers.
  BinaryHandler handlerFor(const std::string& channel) {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(channel);
    return it == handlers_.end() ? BinaryHandler{} : it->second;
  }

  // The poster is copied under the lock but called after it is released: a job may call
  // handlerFor() on this same endpoint, which would deadlock on the non-recursive mutex.
  void run(std::function<void()> job) {
    Poster poster;
    {
      std::lock_guard lock(mutex_);
      poster = poster_;
    }
    if (poster) {
      poster(std::move(job));
    } else {
      job();
    }
  }

  Endpoint* peer_ = nullptr;
  Poster poster_;

 private:
  std::mutex mutex_;
  std::map<std::string, BinaryHandler> handlers_;
};

InProcessLink::InProcessLink()
    : first_(std::make_unique<Endpoint>()), second_(std::make_unique<Endpoint>()) {
  first_->peer_ = second_.get();
  second_->peer_ = first_.get();
}

InProcessLink::~InProcessLink() = default;

BinaryMessenger& InProcessLink::first() {
  return *first_;
}
BinaryMessenger& InProcessLink::second() {
  return *second_;
}

void InProcessLink::setPosters(Poster first, Poster second) {
  first_->poster_ = std::move(first);
  second_->poster_ = std::move(second);
}

}  // namespace zanvi::channel
