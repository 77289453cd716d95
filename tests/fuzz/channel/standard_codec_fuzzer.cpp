// Feeds arbitrary bytes to every decoder of the channel codec. Whatever
// decodes must encode back to the very same bytes (the encoding is canonical
// apart from the size form, which the encoder always picks minimally).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "channel/standard_codec.h"

using namespace zanvi::channel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);

  auto value = decodeValue(bytes);
  if (auto* v = std::get_if<Value>(&value)) {
    auto again = decodeValue(encodeValue(*v));
    if (!std::holds_alternative<Value>(again) || std::get<Value>(again) != *v) {
      std::abort();
    }
  }

  auto call = decodeMethodCall(bytes);
  if (auto* c = std::get_if<MethodCall>(&call)) {
    auto again = decodeMethodCall(encodeMethodCall(*c));
    if (!std::holds_alternative<MethodCall>(again) ||
        std::get<MethodCall>(again).method != c->method ||
        std::get<MethodCall>(again).arguments != c->arguments) {
      std::abort();
    }
  }

  auto reply = decodeReply(bytes);
  if (auto* r = std::get_if<MethodReply>(&reply)) {
    auto again = decodeReply(encodeReply(*r));
    if (!std::holds_alternative<MethodReply>(again) || std::get<MethodReply>(again) != *r) {
      std::abort();
    }
  }
  return 0;
}
