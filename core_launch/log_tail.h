#pragma once

// The cleaned tail of a core's log, which failure texts quote.

#include <cstddef>
#include <string>

#include "core_launch/core_program.h"

namespace zanvi::core_launch {

// The last `limit` bytes of a log, starting at a whole line when the file was
// cut, without carriage returns and colour escapes, without trailing line
// feeds and spaces. Empty when the file cannot be read.
std::string ReadCleanTail(const std::string& path, std::size_t limit = core::kLogTailBytes);

}  // namespace zanvi::core_launch
