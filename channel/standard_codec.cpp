/*
 * Writes values, method calls and replies as tagged bytes and reads them back. Encoding appends to
 * one buffer, recursing through lists and maps. Decoding runs a Reader over the bytes, which stops
 * at the first problem and remembers it; result() then returns either the decoded value or that
 * error. The two directions mirror each other, so a change to a tag, a size form or the order of
 * fields must be made in both.
 */
#include "channel/standard_codec.h"

#include <cstring>
#include <type_traits>

namespace zanvi::channel {
namespace {

// The byte that opens each value. These numbers are the wire format, so changing one breaks the
// exchange with a peer that still uses the old one; a number not listed here is refused when read.
enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kString = 7,
  kList = 12,
  kMap = 13,
};

// Deep enough for any real message, shallow enough that recursion cannot
// exhaust the stack on hostile input.
constexpr int kMaxDepth = 64;

template <typename T>
void putLittleEndian(Bytes& out, T value) {
  using U = std::make_unsigned_t<T>;
  // Shifting the unsigned form gives the two's complement bytes, lowest first: the int32 -2 goes
  // out as FE FF FF FF.
  auto u = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
}

// Sizes below 254 take one byte; 254 and 255 are markers for a 16-bit or 32-bit size that follows.
// So 253 is the single byte FD, while 300 (0x012C) becomes FE 2C 01.
void putSize(Bytes& out, std::size_t size) {
  if (size < 254) {
    out.push_back(static_cast<std::uint8_t>(size));
  } else if (size <= 0xFFFF) {
    out.push_back(254);
    putLittleEndian(out, static_cast<std::uint16_t>(size));
  } else {
    out.push_back(255);
    putLittleEndian(out, static_cast<std::uint32_t>(size));
  }
}

void putString(Bytes& out, const std::string& s) {
  out.push_back(kString);
  putSize(out, s.size());
  out.insert(out.end(), s.begin(), s.end());
}

void putValue(Bytes& out, const Value& value) {
  struct Visitor {
    Bytes& out;
    void operator()(std::monostate) const { out.push_back(kNull); }
    void operator()(bool b) const { out.push_back(b ? kTrue : kFalse); }
    void operator()(std::int32_t i) const {
      out.push_back(kInt32);
      putLittleEndian(out, i);
    }
    void operator()(std::int64_t i) const {
      out.push_back(kInt64);
      putLittleEndian(out, i);
    }
    void operator()(const std::string& s) const { putString(out, s); }
    void operator()(const ValueList& list) const {
      out.push_back(kList);
      putSize(out, list.size());
      for (const auto& item : list) {
        putValue(out, item);
      }
    }
    void operator()(const ValueMap& map) const {
      out.push_back(kMap);
      putSize(out, map.size());
      for (const auto& [key, item] : map) {
        // Keys carry the string tag like any other string, which is why the reader takes them with
        // string() and not stringBody().
        putString(out, key);
        putValue(out, item);
      }
    }
  };
  std::visit(Visitor{out}, value.storage());
}

// A cursor over the message. Each read checks the bytes left before it moves, so pos_ never passes
// the end and remaining() cannot wrap around. A read that fails records the error and returns
// false, which lets callers chain reads with &&. It holds a reference, so the bytes must outlive
// it.
class Reader {
 public:
  explicit Reader(const Bytes& bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

  // Keeps the first error and ignores later ones, so the report names the original cause.
  // Returning false lets a caller write `return fail(...)`.
  bool fail(std::string what) {
    if (error_.empty()) {
      error_ = std::move(what) + " at byte " + std::to_string(pos_);
    }
    return false;
  }

  bool byte(std::uint8_t& out) {
    if (remaining() < 1) {
      return fail("unexpected end of message");
    }
    out = bytes_[pos_++];
    return true;
  }

  template <typename T>
  bool littleEndian(T& out) {
    if (remaining() < sizeof(T)) {
      return fail("unexpected end of message");
    }
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // The cast widens the byte before the shift; a plain byte would be promoted to int, too
      // narrow for the upper half of a 64-bit value. The bytes 2C 01 read as 0x2C | 0x01 << 8 =
      // 300.
      u |= static_cast<std::make_unsigned_t<T>>(bytes_[pos_ + i]) << (8 * i);
    }
    pos_ += sizeof(T);
    out = static_cast<T>(u);
    return true;
  }

  // A size that is then checked against what is left: every element takes at
  // least one byte, so a larger count cannot be real.
  bool size(std::size_t& out) {
    std::uint8_t first = 0;
    if (!byte(first)) {
      return false;
    }
    if (first < 254) {
      out = first;
    } else if (first == 254) {
      std::uint16_t s = 0;
      if (!littleEndian(s)) {
        return false;
      }
      out = s;
    } else {
      std::uint32_t s = 0;
      if (!littleEndian(s)) {
        return false;
      }
      out = s;
    }
    // This check keeps stringBody() inside the buffer and limits what a list reserves: a count of
    // four billion in a ten-byte message fails here, before anything is allocated.
    if (out > remaining()) {
      return fail("size larger than the message");
    }
    return true;
  }

  bool stringBody(std::string& out) {
    std::size_t n = 0;
    if (!size(n)) {
      return false;
    }
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return true;
  }

  bool value(Value& out, int depth) {
    // The outermost value has depth 0 and each list or map adds one, so an item at depth 64 is
    // still read and one at 65 is refused.
    if (depth > kMaxDepth) {
      return fail("nesting too deep");
    }
    std::uint8_t tag = 0;
    if (!byte(tag)) {
      return false;
    }
    switch (tag) {
      case kNull:
        out = Value();
        return true;
      case kTrue:
        out = Value(true);
        return true;
      case kFalse:
        out = Value(false);
        return true;
      case kInt32: {
        std::int32_t i = 0;
        if (!littleEndian(i)) {
          return false;
        }
        out = Value(i);
        return true;
      }
      case kInt64: {
        std::int64_t i = 0;
        if (!littleEndian(i)) {
          return false;
        }
        out = Value(i);
        return true;
      }
      case kString: {
        std::string s;
        if (!stringBody(s)) {
          return false;
        }
        out = Value(std::move(s));
        return true;
      }
      case kList: {
        std::size_t n = 0;
        if (!size(n)) {
          return false;
        }
        ValueList list;
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
          Value item;
          if (!value(item, depth + 1)) {
            return false;
          }
          list.push_back(std::move(item));
        }
        out = Value(std::move(list));
        return true;
      }
      case kMap: {
        std::size_t n = 0;
        if (!size(n)) {
          return false;
        }
        ValueMap map;
        for (std::size_t i = 0; i < n; ++i) {
          std::string key;
          if (!string(key)) {
            return false;
          }
          Value item;
          if (!value(item, depth + 1)) {
            return false;
          }
          // When a key occurs twice, the later value replaces the earlier one.
          map.insert_or_assign(std::move(key), std::move(item));
        }
        out = Value(std::move(map));
        return true;
      }
      default:
        return fail("unsupported value tag " + std::to_string(tag));
    }
  }

  // A value that must be a string.
  bool string(std::string& out) {
    std::uint8_t tag = 0;
    if (!byte(tag)) {
      return false;
    }
    if (tag != kString) {
      return fail("expected a string");
    }
    return stringBody(out);
  }

  // A message must be used up exactly; bytes left after a complete value make the whole decode
  // fail.
  bool finish() { return atEnd() || fail("trailing bytes"); }

 private:
  const Bytes& bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

// The reader's error decides the outcome, so a value that was only partly filled before a failure
// is dropped.
template <typename T>
Decoded<T> result(const Reader& reader, T value) {
  if (reader.failed()) {
    return CodecError{reader.error()};
  }
  return value;
}

}  // namespace

MethodReply MethodReply::success(Value value) {
  MethodReply reply;
  reply.kind = Kind::success;
  reply.result = std::move(value);
  return reply;
}

MethodReply MethodReply::error(std::string code, std::optional<std::string> message,
                               Value details) {
  MethodReply reply;
  reply.kind = Kind::error;
  reply.code = std::move(code);
  reply.message = std::move(message);
  reply.details = std::move(details);
  return reply;
}

Bytes encodeValue(const Value& value) {
  Bytes out;
  putValue(out, value);
  return out;
}

Decoded<Value> decodeValue(const Bytes& bytes) {
  Reader reader(bytes);
  Value value;
  // The outcome of the chain can be ignored because the reader remembers a failure and result()
  // looks for it.
  reader.value(value, 0) && reader.finish();
  return result(reader, std::move(value));
}

Bytes encodeMethodCall(const MethodCall& call) {
  Bytes out;
  putString(out, call.method);
  putValue(out, call.arguments);
  return out;
}

Decoded<MethodCall> decodeMethodCall(const Bytes& bytes) {
  Reader reader(bytes);
  MethodCall call;
  reader.string(call.method) && reader.value(call.arguments, 0) && reader.finish();
  return result(reader, std::move(call));
}

Bytes encodeReply(const MethodReply& reply) {
  Bytes out;
  switch (reply.kind) {
    case MethodReply::Kind::notImplemented:
      // No bytes at all stand for "not implemented". A success with a null result is still two
      // bytes, the envelope and the null tag, so the two cannot be confused.
      break;
    case MethodReply::Kind::success:
      out.push_back(0);
      putValue(out, reply.result);
      break;
    case MethodReply::Kind::error:
      out.push_back(1);
      putString(out, reply.code);
      // An absent message travels as null, which keeps it distinct from an empty string.
      putValue(out, reply.message ? Value(*reply.message) : Value());
      putValue(out, reply.details);
      break;
  }
  return out;
}

Decoded<MethodReply> decodeReply(const Bytes& bytes) {
  if (bytes.empty()) {
    return MethodReply::notImplemented();
  }
  Reader reader(bytes);
  MethodReply reply;
  std::uint8_t envelope = 0;
  // Cannot fail, since the empty case has already returned.
  reader.byte(envelope);
  if (envelope == 0) {
    reply.kind = MethodReply::Kind::success;
    reader.value(reply.result, 0) && reader.finish();
  } else if (envelope == 1) {
    reply.kind = MethodReply::Kind::error;
    Value message;
    if (reader.string(reply.code) && reader.value(message, 0) && reader.value(reply.details, 0) &&
        reader.finish()) {
      // The message is read as a general value because both a string and null are valid; null
      // leaves reply.message unset, and other types are refused.
      if (const auto* text = message.as<std::string>()) {
        reply.message = *text;
      } else if (!message.isNull()) {
        reader.fail("error message is neither a string nor null");
      }
    }
  } else {
    reader.fail("unknown reply envelope");
  }
  return result(reader, std::move(reply));
}

}  // namespace zanvi::channel
