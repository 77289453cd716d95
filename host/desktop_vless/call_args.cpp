#include "host/desktop_vless/call_args.h"

namespace zanvi::host {

std::string StringArg(const channel::Value& args, const std::string& key) {
  const auto* v = args.find(key);
  const auto* s = v != nullptr ? v->as<std::string>() : nullptr;
  return s != nullptr ? *s : std::string();
}

bool BoolArg(const channel::Value& args, const std::string& key) {
  const auto* v = args.find(key);
  const auto* b = v != nullptr ? v->as<bool>() : nullptr;
  return b != nullptr && *b;
}

std::int32_t IntArg(const channel::Value& args, const std::string& key, std::int32_t fallback) {
  const auto* v = args.find(key);
  if (v == nullptr) {
    return fallback;
  }
  if (const auto* i = v->as<std::int32_t>()) {
    return *i;
  }
  if (const auto* l = v->as<std::int64_t>(); l != nullptr && *l < (std::int64_t{1} << 31)) {
    // Below 2^31 but possibly below -2^31 too: such a value is not a 32-bit
    // integer either, so it falls back as well.
    if (*l >= INT32_MIN) {
      return static_cast<std::int32_t>(*l);
    }
  }
  return fallback;
}

}  // namespace zanvi::host
