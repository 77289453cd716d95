/*
 * Reads the core's two traffic totals over a loopback TCP connection and picks them out of the raw
 * response text without a JSON parser. ReadTrafficTotals sends what TotalsRequest builds, then
 * appends each received chunk to one buffer and rescans it until both numbers are whole, the size
 * cap is reached or the stream ends. TotalComplete and TotalAfterKey share valueStart and
 * numberAt, so the stop test and the final parse agree on where a number ends.
 */
#include "host/desktop_vless/traffic_stats.h"

#include <cstdlib>
#include <string>

#include "core_launch/core_program.h"
#include "os/tcp.h"

namespace zanvi::host {
namespace {

constexpr std::string_view kRequestLine = "GET /connections HTTP/1.0\r\nHost: 127.0.0.1\r\n";
// The blank line ends the headers, so the optional Authorization line has to go in before this
// part.
constexpr std::string_view kRequestEnd = "Connection: close\r\n\r\n";
constexpr std::string_view kUploadKey = "\"uploadTotal\"";
constexpr std::string_view kDownloadKey = "\"downloadTotal\"";
constexpr std::size_t kReceiveChunk = 16384;
// Tested after a chunk is appended, so the buffer can pass this by just under one chunk.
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
  // May equal text.size() when the text stops right after the key; numberAt then returns an empty
  // span.
  return p;
}

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where a number starts after white space of any length, and where its sign
// and digits end: the part of the text that strtoll reads in base 10.
struct NumberSpan {
  std::size_t begin;
  std::size_t end;
  bool hasDigits;
};

// For "  -42," from 0 the span is begin 2, end 5 with digits; a lone "-" gives a span without
// digits.
NumberSpan numberAt(std::string_view text, std::size_t p) {
  while (p < text.size() && isSpace(text[p])) {
    ++p;
  }
  NumberSpan span{p, p, false};
  if (span.end < text.size() && (text[span.end] == '+' || text[span.end] == '-')) {
    ++span.end;
  }
  while (span.end < text.size() && isDigit(text[span.end])) {
    ++span.end;
    span.hasDigits = true;
  }
  return span;
}

}  // namespace

std::string TotalsRequest(std::string_view secret) {
  std::string request(kRequestLine);
  if (!secret.empty()) {
    request += "Authorization: Bearer ";
    request += secret;
    request += "\r\n";
  }
  request += kRequestEnd;
  return request;
}

std::int64_t TotalAfterKey(std::string_view text, std::string_view quotedKey) {
  auto p = valueStart(text, quotedKey);
  if (p == std::string_view::npos) {
    return -1;
  }
  const NumberSpan span = numberAt(text, p);
  if (!span.hasDigits) {
    return -1;
  }
  // The copy gives strtoll the terminating null that a string_view does not promise. A number too
  // large for it is clamped, not rejected.
  const std::string number(text.substr(span.begin, span.end - span.begin));
  return static_cast<std::int64_t>(std::strtoll(number.c_str(), nullptr, 10));
}

bool TotalComplete(std::string_view text, std::string_view quotedKey) {
  auto p = valueStart(text, quotedKey);
  // "12" at the very end of the text is not complete, since the next chunk could make it "123";
  // "12," is. Digits are not required: a value such as null also counts as complete, and
  // TotalAfterKey then returns -1.
  return p != std::string_view::npos && numberAt(text, p).end < text.size();
}

std::optional<TrafficTotals> ReadTrafficTotals(int port, std::string_view secret) {
  if (!os::ensureSockets()) {
    return std::nullopt;
  }
  auto stream = os::TcpStream::connectIpv4(core::kLoopback, port, std::chrono::milliseconds{1000});
  if (!stream) {
    return std::nullopt;
  }
  const std::string request = TotalsRequest(secret);
  // A partial send counts as a failure; the rest is not retried.
  if (stream->send(request) != static_cast<long>(request.size())) {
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
    if (answer.size() > 12 && TotalComplete(answer, kUploadKey) &&
        TotalComplete(answer, kDownloadKey)) {
      break;
    }
    if (answer.size() >= kMaxAnswer) {
      break;
    }
  }
  TrafficTotals totals{TotalAfterKey(answer, kUploadKey), TotalAfterKey(answer, kDownloadKey)};
  if (totals.upload < 0 || totals.download < 0) {
    return std::nullopt;
  }
  return totals;
}

}  // namespace zanvi::host
