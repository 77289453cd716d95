#include "channel/value.h"

namespace zanvi::channel {

const Value* Value::find(const std::string& key) const {
  const auto* map = as<ValueMap>();
  if (map == nullptr) {
    return nullptr;
  }
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

}  // namespace zanvi::channel
