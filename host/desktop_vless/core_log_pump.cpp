/*
 * Each pump reads the log bytes past offset_, appends them to the unfinished line in pending_ and
 * passes complete lines to send on the calling thread. The file is reopened on every call, so only
 * these two fields carry over.
 */
#include "host/desktop_vless/core_log_pump.h"

#include <fstream>

#include "core_launch/utf8_path.h"

namespace zanvi::host {

void CoreLogPump::reset() {
  offset_ = 0;
  pending_.clear();
}

void CoreLogPump::pump(const std::string& path, const std::function<void(std::string line)>& send) {
  std::ifstream in(core_launch::Utf8Path(path), std::ios::binary);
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
    // Skipping leaves a gap, so the kept partial line no longer joins what follows. With size
    // 100000 and offset_ 0, reading starts at 34464, possibly mid-line.
    offset_ = size - kMaxBytesPerPump;
    pending_.clear();
  }
  if (size > offset_) {
    std::string fresh(static_cast<std::size_t>(size - offset_), '\0');
    in.seekg(static_cast<std::streamoff>(offset_));
    in.read(fresh.data(), static_cast<std::streamsize>(fresh.size()));
    fresh.resize(static_cast<std::size_t>(in.gcount()));
    offset_ += fresh.size();
    pending_ += fresh;
  }

  int sent = 0;
  std::size_t start = 0;
  for (auto nl = pending_.find('\n'); nl != std::string::npos;
       start = nl + 1, nl = pending_.find('\n', start)) {
    std::size_t stop = nl;
    while (stop > start && (pending_[stop - 1] == '\r' || pending_[stop - 1] == ' ')) {
      --stop;
    }
    // The loop header still moves start on, so skipped lines are erased below with the sent ones.
    if (stop == start || sent >= kMaxLinesPerPump) {
      continue;
    }
    ++sent;
    send(pending_.substr(start, stop - start));
  }
  pending_.erase(0, start);
}

}  // namespace zanvi::host
