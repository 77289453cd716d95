/*
 * Defines the channel value's copying, moving and destruction, and its map lookup.
 */
#include "channel/value.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zanvi::channel {

Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

// The pointer aims into this value's own map, so it lasts only as long as that entry.
const Value* Value::find(const std::string& key) const {
  const auto* map = as<ValueMap>();
  if (map == nullptr) {
    return nullptr;
  }
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

}  // namespace zanvi::channel
