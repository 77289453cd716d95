#pragma once

// Bytes on named channels with an asynchronous reply: the transport under the
// method channel. The UI toolkit's engine provides one; InProcessLink joins
// two endpoints inside one process for tests and tools.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "channel/standard_codec.h"

namespace zanvi::channel {

// Called at most once with the reply bytes; empty bytes mean "not implemented".
using BinaryReply = std::function<void(const Bytes& reply)>;
using BinaryHandler = std::function<void(const Bytes& message, BinaryReply reply)>;

class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  // Delivers `message` to the other side's handler of `channel`. A send
  // without `reply` ignores the answer. With no handler there, the reply is
  // empty bytes.
  virtual void send(const std::string& channel, const Bytes& message, BinaryReply reply = {}) = 0;
  // Installs the handler for messages arriving on `channel`; an empty handler
  // removes it.
  virtual void setMessageHandler(const std::string& channel, BinaryHandler handler) = 0;
};

// Two messengers wired to each other in one process: what one side sends,
// the other side's handler receives. Delivery is direct (the sender's thread)
// unless a side is given a poster, which then runs that side's handlers and
// replies — for example on its own event loop.
class InProcessLink {
 public:
  using Poster = std::function<void(std::function<void()>)>;

  InProcessLink();
  ~InProcessLink();
  InProcessLink(const InProcessLink&) = delete;
  InProcessLink& operator=(const InProcessLink&) = delete;

  BinaryMessenger& first();
  BinaryMessenger& second();
  void setPosters(Poster first, Poster second);

 private:
  class Endpoint;
  std::unique_ptr<Endpoint> first_;
  std::unique_ptr<Endpoint> second_;
};

}  // namespace zanvi::channel
