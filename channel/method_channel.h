#pragma once

// Method calls over a BinaryMessenger with the standard method codec: the
// helpers both the app and the host use.

#include <functional>
#include <memory>
#include <string>

#include "channel/binary_messenger.h"
#include "channel/standard_codec.h"

namespace zanvi::channel {

// The reply object of one incoming call. The first answer wins; later ones
// are ignored. One that is dropped unanswered sends nothing.
class MethodResult {
 public:
  explicit MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void success(Value value = {});
  void error(const std::string& code, const std::string& message, Value details = {});
  void notImplemented();
  bool answered() const { return answered_; }

 private:
  void send(const MethodReply& reply);
  BinaryReply reply_;
  bool answered_ = false;
};

class MethodChannel {
 public:
  using Handler = std::function<void(MethodCall call, std::unique_ptr<MethodResult> result)>;
  using ReplyCallback = std::function<void(const MethodReply& reply)>;

  MethodChannel(BinaryMessenger& messenger, std::string name)
      : messenger_(messenger), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Installs the handler for calls from the other side (empty removes it).
  // A call whose bytes do not decode is answered with the error
  // "malformed_call" and never reaches the handler.
  void setMethodCallHandler(Handler handler);

  // Calls `method` on the other side. Without `onReply` the answer is not
  // awaited. A reply that does not decode arrives as the error "malformed_reply".
  void invokeMethod(const std::string& method, Value arguments, ReplyCallback onReply = {});

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace zanvi::channel
