#pragma once

// Reading the arguments of a channel call. The arguments are expected to be a
// map; anything else finds nothing. A value of the wrong kind counts as absent.

#include <cstdint>
#include <string>

#include "channel/value.h"

namespace zanvi::host {

std::string StringArg(const channel::Value& args, const std::string& key);
bool BoolArg(const channel::Value& args, const std::string& key);
// A 32-bit integer as it is; a 64-bit one only below 2^31; else `fallback`.
std::int32_t IntArg(const channel::Value& args, const std::string& key, std::int32_t fallback);

}  // namespace zanvi::host
