#include "host/desktop_vless/traffic_stats.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/core_program.h"
#include "os/tcp.h"

namespace zanvi::host {
namespace {

constexpr std::string_view kRequest =
    "GET /connections HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
constexpr std::string_view kUploadKey = "\"uploadTotal\"";
constexpr std::string_view kDownloadKey = "\"downloadTotal\"";
constexpr std::size_t kReceiveChunk = 16384;
constexpr std::size_t kMaxAnswer = 262144;

// Position of the value after the key's colons and spaces, or npos.
std::size_t valueStart(std::string_view text, std::string_view quotedKey) {
  auto at = text.find(quotedKey);
  if (at == std::string_view::npos) {
    return at;
  }
  std::size_t p = at + quotedKey.size();
  while (p < text.size() && (text[p] == ':' || text[p] == ' ')) {
    ++p;
  }
  return p;
}

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::int64_t totalAfterKey(std::string_view text, std::string_view quotedKey) {
  auto p = valueStart(text, quotedKey);
  if (p == std::string_view::npos || p >= text.size()) {
    return -1;
  }
  std::string rest(text.substr(p, 32));
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(rest.c_str(), &end, 10);
  if (end == rest.c_str()) {
    return -1;
  }
  return static_cast<std::int64_t>(value);
}

bool totalComplete(std::string_view text, std::string_view quotedKey) {
  auto p = valueStart(text, quotedKey);
  if (p == std::string_view::npos) {
    return false;
  }
  while (p < text.size() && isSpace(text[p])) {
    ++p;
  }
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    ++p;
  }
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    ++p;
  }
  return p < text.size();
}

std::optional<TrafficTotals> ReadTrafficTotals(int port) {
  if (!os::ensureSockets()) {
    return std::nullopt;
  }
  auto stream = os::TcpStream::connectIpv4(core::kLoopback, port, std::chrono::milliseconds{1000});
  if (!stream) {
    return std::nullopt;
  }
  if (stream->send(kRequest) != static_cast<long>(kRequest.size())) {
    return std::nullopt;
  }
  std::string answer;
  char chunk[kReceiveChunk];
  for (;;) {
    long n = stream->receive(chunk, sizeof chunk);
    if (n <= 0) {
      break;
    }
    answer.append(chunk, static_cast<std::size_t>(n));
    // Stop as soon as both numbers are whole; the list of connections that
    // follows them is not needed.
    if (answer.size() > 12 && totalComplete(answer, kUploadKey) &&
        totalComplete(answer, kDownloadKey)) {
      break;
    }
    if (answer.size() >= kMaxAnswer) {
      break;
    }
  }
  TrafficTotals totals{totalAfterKey(answer, kUploadKey), totalAfterKey(answer, kDownloadKey)};
  if (totals.upload < 0 || totals.download < 0) {
    return std::nullopt;
  }
  return totals;
}

}  // namespace zanvi::host
