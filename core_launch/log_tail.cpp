#include "core_launch/log_tail.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core_launch/utf8_path.h"

namespace zanvi::core_launch {
namespace {

// A sane upper bound for a single colour escape such as "\x1b[1;31m".
constexpr std::size_t kMaxEscapeLength = 15;

std::ifstream openShared(const std::string& path) {
  return std::ifstream(Utf8Path(path), std::ios::binary);
}

std::string stripEscapes(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r') {
      continue;
    }
    if (c == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      auto m = raw.find('m', i + 2);
      if (m != std::string::npos && m - i <= kMaxEscapeLength) {
        i = m;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string ReadCleanTail(const std::string& path, std::size_t limit) {
  std::ifstream in = openShared(path);
  if (!in) {
    return {};
  }
  in.seekg(0, std::ios::end);
  auto end = in.tellg();
  if (end <= 0) {
    return {};
  }
  auto size = static_cast<std::uint64_t>(end);
  bool cut = size > limit;
  std::uint64_t start = cut ? size - limit : 0;
  std::string raw(static_cast<std::size_t>(size - start), '\0');
  in.seekg(static_cast<std::streamoff>(start));
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  raw.resize(static_cast<std::size_t>(in.gcount()));
  if (cut) {
    auto nl = raw.find('\n');
    if (nl != std::string::npos) {
      raw.erase(0, nl + 1);
    }
  }
  std::string text = stripEscapes(raw);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace zanvi::core_launch
