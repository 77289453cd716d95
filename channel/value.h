#pragma once

// The values that cross the desktop channel: null, bool, 32- and 64-bit
// integers, UTF-8 strings, lists and string-keyed maps.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zanvi::channel {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, std::string,
                               ValueList, ValueMap>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(std::int32_t i) : data_(i) {}
  Value(std::int64_t i) : data_(i) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(ValueList list) : data_(std::move(list)) {}
  Value(ValueMap map) : data_(std::move(map)) {}
  // Out of line: GCC 12 misreports the inlined variant moves of this
  // recursive type as "maybe uninitialized" in every caller.
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(data_);
  }
  // Pointer to the held value of type T, or null when it holds another kind.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&data_);
  }

  // Map lookup: null when this is not a map or the key is absent.
  const Value* find(const std::string& key) const;

  const Storage& storage() const { return data_; }
  bool operator==(const Value& other) const = default;

 private:
  Storage data_;
};

}  // namespace zanvi::channel
