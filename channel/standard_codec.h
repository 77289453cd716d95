#pragma once

// The standard message and method codec of the desktop channel.
//
// Value encoding (all integers little-endian):
//   one tag byte, then the payload:
//     0  null          no payload
//     1  true          no payload
//     2  false         no payload
//     3  int32         4 bytes
//     4  int64         8 bytes (no alignment)
//     7  string        size, then that many UTF-8 bytes
//     12 list          size, then that many values
//     13 map           size, then that many key/value pairs; keys must be strings
//   size: one byte 0..253 is the size itself; 254 is followed by a 2-byte
//   size; 255 is followed by a 4-byte size.
//   Other tags of the toolkit's codec (doubles, big integers, typed arrays)
//   are not used on this channel and decode to an error.
//
// Method call: the method name encoded as a string value, then the arguments
// value.
// Reply envelopes:
//   success          byte 0, then the result value
//   error            byte 1, then the code (string), the message (string or
//                    null) and the details value
//   not implemented  no bytes at all
//
// Decoding never trusts a size: malformed, truncated, too deeply nested or
// trailing bytes give an error, never a crash or a huge allocation.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "channel/value.h"

namespace zanvi::channel {

using Bytes = std::vector<std::uint8_t>;

struct CodecError {
  std::string what;
};

template <typename T>
using Decoded = std::variant<T, CodecError>;

Bytes encodeValue(const Value& value);
Decoded<Value> decodeValue(const Bytes& bytes);

struct MethodCall {
  std::string method;
  Value arguments;
};

Bytes encodeMethodCall(const MethodCall& call);
Decoded<MethodCall> decodeMethodCall(const Bytes& bytes);

// A decoded reply: exactly one of the three envelopes.
struct MethodReply {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  Value result;  // success
  std::string code;
  std::optional<std::string> message;
  Value details;

  static MethodReply success(Value value);
  static MethodReply error(std::string code, std::optional<std::string> message,
                           Value details = {});
  static MethodReply notImplemented() { return {}; }
  bool operator==(const MethodReply&) const = default;
};

Bytes encodeReply(const MethodReply& reply);
Decoded<MethodReply> decodeReply(const Bytes& bytes);

}  // namespace zanvi::channel
