#pragma once

// The live forwarding of new core log lines to the app.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zanvi::host {

// PumpCoreLog's state: how far the core log has been read and the unfinished
// line after the last line feed. Used only on the UI thread.
class CoreLogPump {
 public:
  static constexpr std::size_t kMaxBytesPerPump = 65536;
  static constexpr int kMaxLinesPerPump = 30;

  // Forgets what was read: the next pump starts at the beginning of the log.
  void reset();
  // Reads what is new in `path` (at most 64 KB, skipping ahead when more is
  // new) and sends up to 30 non-empty complete lines; further complete lines
  // of this call are dropped.
  void pump(const std::string& path, const std::function<void(std::string line)>& send);

  std::uint64_t offset() const { return offset_; }

 private:
  std::uint64_t offset_ = 0;
  std::string pending_;
};

}  // namespace zanvi::host
