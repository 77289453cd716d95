/*
 * Returns the end of a log as plain text, reading at most `limit` bytes and then removing carriage
 * returns, colour codes and trailing blanks. A file that is empty or cannot be opened gives an
 * empty string.
 */
#include "service/log_tail.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace zanvi::service {

std::string readLogTail(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    return {};
  }
  const std::streamoff size = in.tellg();
  if (size <= 0) {
    return {};
  }
  const bool cut = static_cast<std::uint64_t>(size) > limit;
  // With 1000 bytes and a limit of 300, reading starts at 700.
  const std::streamoff start = cut ? size - static_cast<std::streamoff>(limit) : 0;
  std::string raw(static_cast<std::size_t>(size - start), '\0');
  in.seekg(start);
  if (!in.read(raw.data(), static_cast<std::streamsize>(raw.size()))) {
    // The file may have shrunk since it was measured; keep only what was read.
    raw.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  if (cut) {
    // The first line was cut in the middle: drop it.
    const auto feed = raw.find('\n');
    // Without any line feed the piece is kept whole.
    if (feed != std::string::npos) {
      raw.erase(0, feed + 1);
    }
  }
  std::string clean;
  clean.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      continue;
    }
    if (c == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      const auto end = raw.find('m', i + 2);
      // "\x1b[31m" ends 4 characters after its start and is skipped; with no 'm' within 15 the
      // text stays.
      if (end != std::string::npos && end - i <= 15) {
        i = end;
        continue;
      }
    }
    clean += c;
  }
  while (!clean.empty() && (clean.back() == '\n' || clean.back() == ' ')) {
    clean.pop_back();
  }
  return clean;
}

}  // namespace zanvi::service
