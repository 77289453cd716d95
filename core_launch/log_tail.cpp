/*
 * Reads the end of a core's log, cleans it for display and, when a Go crash report starts before
 * that end, puts the report's head in front. The tail is read by seeking; only if it shows no
 * crash header is the file scanned again from its start. One line-by-line state machine collects
 * the head for both the file scan and the in-memory variant, and the line classifiers below decide
 * its steps.
 */
#include "core_launch/log_tail.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>

#include "core_launch/utf8_path.h"

namespace zanvi::core_launch {
namespace {

// A sane upper bound for a single colour escape such as "\x1b[1;31m".
constexpr std::size_t kMaxEscapeLength = 15;

std::ifstream openShared(const std::string& path) {
  // Binary mode keeps the byte offsets used for seeking exact; carriage returns are dropped later.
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
        // Lands on the 'm', and the loop's increment steps past it: in "\x1b[31mred" `i` goes from
        // 0 to 4, then to the 'r'. An escape with no 'm' close enough is kept as text.
        i = m;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Collects a crash report's head from the log's lines in order: the first line, then the
// first frame's line and the place line under it.
class HeadReader {
 public:
  // Expects lines in order, without their line feed. Lines before the header, and those between it
  // and the first frame, such as "goroutine 1 [running]:", are skipped.
  void take(std::string_view line) {
    if (_step == Step::done) {
      return;
    }
    if (_step == Step::header) {
      if (IsCrashHeader(line)) {
        // Copied, since the view may point at a caller's temporary, as in crashHeadOf.
        _head = std::string(line);
        _step = Step::frame;
      }
      return;
    }
    if (_step == Step::frame) {
      if (IsCrashFrame(line)) {
        _head += '\n';
        _head += line;
        _step = Step::place;
      }
      return;
    }
    const std::string_view place = CrashFrameLocation(line);
    if (!place.empty()) {
      _head += "\n\t";
      _head += place;
    }
    // Only the line directly under the frame can be its place, so the head ends here even if that
    // line is blank.
    _step = Step::done;
  }
  bool done() const { return _step == Step::done; }
  const std::string& head() const { return _head; }

 private:
  enum class Step { header, frame, place, done };
  Step _step = Step::header;
  std::string _head;
};

bool holdsCrashHeader(std::string_view text) {
  std::size_t at = 0;
  while (at <= text.size()) {
    // The minimum covers a last line without a line feed. For "a\nb" `at` goes 0, 2, 4 and the
    // loop ends.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (IsCrashHeader(text.substr(at, end - at))) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The head of the first crash report in the file, read line by line up to it.
std::string crashHeadOf(const std::string& path) {
  std::ifstream in = openShared(path);
  HeadReader reader;
  std::string line;
  // Stops once the head is complete; a log without a crash report is read to its end.
  while (!reader.done() && std::getline(in, line)) {
    reader.take(stripEscapes(line));
  }
  return reader.head();
}

// The last whole lines of `text` within `room` bytes.
std::string lastLines(const std::string& text, std::size_t room) {
  if (text.size() <= room) {
    return text;
  }
  const std::size_t from = text.size() - room;
  // The search starts one byte early so that a cut falling exactly on a line start keeps that
  // line: "ab\ncd" with room 2 gives "cd", not nothing.
  const std::size_t nl = text.find('\n', from == 0 ? 0 : from - 1);
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

std::string readTail(const std::string& path, std::size_t limit) {
  std::ifstream in = openShared(path);
  if (!in) {
    return {};
  }
  in.seekg(0, std::ios::end);
  auto end = in.tellg();
  // Covers an empty file and a failed seek, for which tellg gives -1.
  if (end <= 0) {
    return {};
  }
  auto size = static_cast<std::uint64_t>(end);
  bool cut = size > limit;
  std::uint64_t start = cut ? size - limit : 0;
  std::string raw(static_cast<std::size_t>(size - start), '\0');
  in.seekg(static_cast<std::streamoff>(start));
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  // A short read leaves unread zero bytes at the end; they are cut off.
  raw.resize(static_cast<std::size_t>(in.gcount()));
  // The cut usually lands inside a line, so everything up to the first line feed goes, along with
  // any half escape there. A single line longer than the limit has no line feed and stays cut.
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

}  // namespace

std::string ReadCleanTail(const std::string& path, std::size_t limit) {
  std::string tail = readTail(path, limit);
  if (tail.empty() || holdsCrashHeader(tail)) {
    return tail;
  }
  // A core that crashes at once dumps every goroutine's stack: the tail is the dump's end, and
  // what went wrong is at its start.
  const std::string head = crashHeadOf(path);
  if (head.empty()) {
    return tail;
  }
  const std::string gap = "\n…\n";
  // This test also keeps the unsigned subtraction below from wrapping. A head that leaves no room
  // is returned whole, even above the limit.
  if (head.size() + gap.size() >= limit) {
    return head;
  }
  const std::string rest = lastLines(tail, limit - head.size() - gap.size());
  return rest.empty() ? head : head + gap + rest;
}

bool IsCrashHeader(std::string_view line) {
  if (line.starts_with("panic: ") || line.starts_with("fatal error: ")) {
    return true;
  }
  // "SIGQUIT: quit", "SIGSEGV: segmentation violation"
  if (!line.starts_with("SIG")) {
    return false;
  }
  std::size_t at = 3;
  while (at < line.size() && line[at] >= 'A' && line[at] <= 'Z') {
    ++at;
  }
  // At least one capital must follow "SIG": "SIGQUIT: quit" stops at 7 and passes, "SIG: x" stays
  // at 3 and fails.
  return at > 3 && line.substr(at).starts_with(": ");
}

bool IsCrashFrame(std::string_view line) {
  // "main.main()", "github.com/x/y.(*T).f(0x1, ...)"; not "goroutine 1 [running]:".
  static const std::regex pattern(R"(^[\w./*()\[\]\-]+\.[\w*()\[\]\-]+\(.*\)$)");
  return !line.starts_with("goroutine ") && std::regex_match(line.begin(), line.end(), pattern);
}

std::string_view CrashFrameFunction(std::string_view frameLine) {
  // The last parenthesis opens the arguments, since a receiver has its own: "main.(*T).f(0x1)"
  // gives "main.(*T).f".
  const std::size_t open = frameLine.rfind('(');
  return open == std::string_view::npos ? frameLine : frameLine.substr(0, open);
}

std::string_view CrashFrameLocation(std::string_view placeLine) {
  const std::size_t start = placeLine.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return {};
  }
  std::string_view place = placeLine.substr(start);
  // "\tmain.go:5 +0x1d" gives "main.go:5". The result is a view into the caller's line.
  const std::size_t offset = place.find(" +0x");
  return offset == std::string_view::npos ? place : place.substr(0, offset);
}

std::string CrashHead(std::string_view log) {
  HeadReader reader;
  std::size_t at = 0;
  while (!reader.done() && at < log.size()) {
    const std::size_t end = std::min(log.find('\n', at), log.size());
    std::string_view line = log.substr(at, end - at);
    // Only the line ending is cleaned here; unlike in the file scan, colour escapes stay in.
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    reader.take(line);
    at = end + 1;
  }
  return reader.head();
}

}  // namespace zanvi::core_launch
