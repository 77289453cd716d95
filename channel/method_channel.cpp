/*
 * Turns method calls and their replies into bytes for the messenger and back. An incoming message
 * is decoded and passed to the handler with a MethodResult, whose first answer is encoded and
 * sent; an outgoing call is encoded and its answer decoded for the callback. Bytes that do not
 * decode become error replies in both directions.
 */
#include "channel/method_channel.h"

#include <utility>

namespace zanvi::channel {

void MethodResult::send(const MethodReply& reply) {
  if (answered_) {
    return;
  }
  // Set before the reply runs, so a callback that leads back to this object cannot answer a second
  // time.
  answered_ = true;
  if (reply_) {
    reply_(encodeReply(reply));
  }
}

void MethodResult::success(Value value) {
  send(MethodReply::success(std::move(value)));
}

void MethodResult::error(const std::string& code, const std::string& message, Value details) {
  send(MethodReply::error(code, message, std::move(details)));
}

void MethodResult::notImplemented() {
  send(MethodReply::notImplemented());
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    messenger_.setMessageHandler(name_, {});
    return;
  }
  // The lambda captures the handler but not `this`, so an installed handler does not depend on
  // this channel object's lifetime.
  messenger_.setMessageHandler(
      name_, [handler = std::move(handler)](const Bytes& message, BinaryReply reply) {
        auto decoded = decodeMethodCall(message);
        auto result = std::make_unique<MethodResult>(std::move(reply));
        if (auto* error = std::get_if<CodecError>(&decoded)) {
          result->error("malformed_call", error->what);
          return;
        }
        handler(std::move(std::get<MethodCall>(decoded)), std::move(result));
      });
}

void MethodChannel::invokeMethod(const std::string& method, Value arguments,
                                 ReplyCallback onReply) {
  Bytes message = encodeMethodCall(MethodCall{method, std::move(arguments)});
  if (!onReply) {
    messenger_.send(name_, message);
    return;
  }
  messenger_.send(name_, message, [onReply = std::move(onReply)](const Bytes& answer) {
    // Empty bytes decode as "not implemented", so a missing handler on the other side reaches
    // onReply as that, not as a malformed reply.
    auto decoded = decodeReply(answer);
    if (auto* error = std::get_if<CodecError>(&decoded)) {
      onReply(MethodReply::error("malformed_reply", error->what));
      return;
    }
    onReply(std::get<MethodReply>(decoded));
  });
}

}  // namespace zanvi::channel
