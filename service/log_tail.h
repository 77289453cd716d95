#pragma once

#include <cstddef>
#include <string>

namespace zanvi::service {

// The last `limit` bytes of a log, starting after the first line feed when the
// file was cut, without carriage returns and colour escapes (ESC '[' ... 'm'
// within 15 bytes), without trailing line feeds and spaces. Empty when the
// file cannot be read.
std::string readLogTail(const std::string& path, std::size_t limit = 1500);

}  // namespace zanvi::service
