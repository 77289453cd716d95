#pragma once

// The cleaned tail of a core's log, which failure texts quote, and the head of a crash report
// in it, which a tail of a long dump would lose.

#include <cstddef>
#include <string>
#include <string_view>

#include "core_launch/core_program.h"

namespace zanvi::core_launch {

// The last `limit` bytes of a log, starting at a whole line when the file was
// cut, without carriage returns and colour escapes, without trailing line
// feeds and spaces. When the log holds a crash report whose head the tail
// leaves out, the head comes first (its first line, the first frame and that
// frame's place, see CrashHead) and "…" between it and a tail shortened to fit
// the limit. Empty when the file cannot be read.
std::string ReadCleanTail(const std::string& path, std::size_t limit = core::kLogTailBytes);

// The first line of a Go crash report: "panic: …", "fatal error: …" or a
// signal's "SIGQUIT: …".
bool IsCrashHeader(std::string_view line);
// A line of a crash report that names a function ("pkg.(*T).f(…)"): a frame's
// first line. Not "goroutine 1 [running]:".
bool IsCrashFrame(std::string_view line);
// A frame's function without its arguments: "main.main" of "main.main()".
std::string_view CrashFrameFunction(std::string_view frameLine);
// The place on a frame's second line, without the offset and registers:
// "runtime/panic.go:1229" of "\truntime/panic.go:1229 +0x48 fp=…".
std::string_view CrashFrameLocation(std::string_view placeLine);

// The head of the first crash report in a log's text: its first line, the
// first frame's line and that frame's place line, as the log has them, one a
// line; empty when the text holds no crash report.
std::string CrashHead(std::string_view log);

}  // namespace zanvi::core_launch
