/*
 * Reads log files that may still be growing. ReadCleanTail returns the end of a file as display
 * text and keeps nothing between calls. CoreLogPump remembers a byte offset and the unfinished
 * last line, so repeated calls to pump continue where the previous one stopped.
 */
#include "host/desktop_vless/log_files.h"
#include "host/desktop_vless/utf8_path.h"

#include <filesystem>
#include <fstream>

namespace zanvi::host {
namespace {

// A sane upper bound for a single colour escape such as "\x1b[1;31m".
constexpr std::size_t kMaxEscapeLength = 15;

// Binary mode keeps offsets equal to bytes on disk; text mode on Windows would translate line
// ends.
std::ifstream openShared(const std::string& path) {
  return std::ifstream(utf8Path(path), std::ios::binary);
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
      // For "\x1b[31m" at 0 the m is at 4, within the bound, and the loop goes on at 5. Without a
      // near m the bytes are kept, so a different sequence cannot swallow the text up to some
      // distant m.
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
  // Covers an empty file and the -1 of a failed tellg.
  if (end <= 0) {
    return {};
  }
  auto size = static_cast<std::uint64_t>(end);
  bool cut = size > limit;
  // With 1000 bytes and a limit of 300, reading starts at 700.
  std::uint64_t start = cut ? size - limit : 0;
  std::string raw(static_cast<std::size_t>(size - start), '\0');
  in.seekg(static_cast<std::streamoff>(start));
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  // The file can shrink after it was measured; this drops the unread zero bytes.
  raw.resize(static_cast<std::size_t>(in.gcount()));
  // A cut tail probably begins inside a line, so everything through the first line break goes; a
  // tail without one is kept whole.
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

void CoreLogPump::reset() {
  offset_ = 0;
  pending_.clear();
}

void CoreLogPump::pump(const std::string& path, const std::function<void(std::string line)>& send) {
  std::ifstream in = openShared(path);
  if (!in) {
    return;
  }
  in.seekg(0, std::ios::end);
  auto end = in.tellg();
  if (end < 0) {
    return;
  }
  auto size = static_cast<std::uint64_t>(end);
  if (size < offset_) {
    reset();  // a new launch truncated the log
  }
  if (size - offset_ > kMaxBytesPerPump) {
    offset_ = size - kMaxBytesPerPump;
    // The kept half line does not continue at the new offset.
    pending_.clear();
  }
  if (size > offset_) {
    std::string fresh(static_cast<std::size_t>(size - offset_), '\0');
    in.seekg(static_cast<std::streamoff>(offset_));
    in.read(fresh.data(), static_cast<std::streamsize>(fresh.size()));
    fresh.resize(static_cast<std::size_t>(in.gcount()));
    // Advances by the bytes really read, so a short read is made up by the next call.
    offset_ += fresh.size();
    pending_ += fresh;
  }

  int sent = 0;
  std::size_t start = 0;
  // "a\r\nb\nc" sends "a" and "b" and leaves "c" pending until its line break arrives.
  for (auto nl = pending_.find('\n'); nl != std::string::npos;
       start = nl + 1, nl = pending_.find('\n', start)) {
    std::size_t stop = nl;
    while (stop > start && (pending_[stop - 1] == '\r' || pending_[stop - 1] == ' ')) {
      --stop;
    }
    // Lines over the limit are dropped, not postponed, because start still moves past them; blank
    // ones do not count.
    if (stop == start || sent >= kMaxLinesPerPump) {
      continue;
    }
    ++sent;
    send(pending_.substr(start, stop - start));
  }
  pending_.erase(0, start);
}

}  // namespace zanvi::host
