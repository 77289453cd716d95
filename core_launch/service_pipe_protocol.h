#pragma once

// The words the host and the tunnel service exchange over the service's pipe.
// The host asks "start" or "stop"; the service answers "ok" or a failure, and
// later sends, unasked, the notice that the core it started has ended. A
// failure or a notice is its word, a line feed and a text for the app.
// The kill switch adds a third line to "start" and two requests of its own:
// "unblock" lifts the block, "block-status" asks whether one is in force.

#include <cstddef>
#include <string>
#include <string_view>

#include "core_launch/internet_block.h"

namespace zanvi::core_launch::service_pipe {

// Requests. "start" carries, after a line feed, the key of the hop into the caller's proxy core
// (core::CoreSecrets::tunnelKey); the service writes it only into its own copy of the TUN
// configuration.
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kStop = "stop";
// "start"'s optional third line: "block", "lan" or "no-lan", then the server's addresses, each
// after one space. The service then blocks the internet but for these from before the core
// starts until "unblock", whatever happens to the core, the connection or the service.
inline constexpr std::string_view kBlock = "block";
inline constexpr std::string_view kLan = "lan";
inline constexpr std::string_view kNoLan = "no-lan";
inline constexpr std::string_view kUnblock = "unblock";
inline constexpr std::string_view kBlockStatus = "block-status";
// The text of "block-status"'s "ok".
inline constexpr std::string_view kBlockOn = "on";
inline constexpr std::string_view kBlockOff = "off";

// Replies and notices.
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kExited = "exited";

// The longest request the service reads; a longer one ends the connection.
inline constexpr std::size_t kMaxRequestBytes = 255;
// The longest reply or notice the host reads.
inline constexpr std::size_t kMaxReplyBytes = 65536;

// `word`, a line feed and `text`: how failures and notices travel.
inline std::string WithText(std::string_view word, std::string_view text) {
  std::string message;
  message.reserve(word.size() + 1 + text.size());
  message += word;
  message += '\n';
  message += text;
  return message;
}

// The start request for the hop keyed with `tunnelKey`; with `block`, the kill switch's line.
inline std::string StartRequest(std::string_view tunnelKey,
                                const BlockExceptions* block = nullptr) {
  std::string request = WithText(kStart, tunnelKey);
  if (block != nullptr) {
    request += '\n';
    request += kBlock;
    request += ' ';
    request += block->allowLan ? kLan : kNoLan;
    for (const std::string& address : block->serverAddresses) {
      request += ' ';
      request += address;
    }
  }
  return request;
}

// What follows the first line feed of a reply or notice; empty without one.
inline std::string TextOf(const std::string& message) {
  const auto nl = message.find('\n');
  return nl == std::string::npos ? std::string() : message.substr(nl + 1);
}

}  // namespace zanvi::core_launch::service_pipe
