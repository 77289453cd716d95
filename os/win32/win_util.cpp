/*
 * Converts text between UTF-8 and UTF-16, builds command lines, and turns waits and time limits
 * into Win32 terms. commandLine widens each argument and passes it through quoteArgument, so
 * callers hand over raw UTF-8. Failed conversions give empty text, just as empty input does. The
 * functions keep no state between calls.
 */
#include "win_util.h"

#include <climits>

namespace zanvi::os::win32 {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT_MAX) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  // The first call only measures; the second fills a string of exactly that length, without an
  // ending zero.
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  }
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  const int count =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
  }
  return utf8;
}

std::wstring quoteArgument(std::wstring_view argument) {
  // An empty argument needs quotes too, or it would vanish from the line.
  const bool plain =
      !argument.empty() && argument.find_first_of(L" \t\n\v\"\\:/") == std::wstring_view::npos;
  if (plain) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  // Length of the current run of backslashes, held back until the next character decides. One
  // backslash before a quote becomes three: two for itself, one to escape the quote.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // A trailing run is doubled, or its last backslash would escape the closing quote.
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring commandLine(std::wstring_view program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"";
  line += program;
  line += L'"';
  for (const auto& argument : arguments) {
    line += L' ';
    line += quoteArgument(widen(argument));
  }
  return line;
}

DWORD finishOverlapped(HANDLE handle, OVERLAPPED& overlapped, DWORD limitMs, DWORD& transferred) {
  transferred = 0;
  const DWORD waited = ::WaitForSingleObject(overlapped.hEvent, limitMs);
  if (waited != WAIT_OBJECT_0) {
    ::CancelIoEx(handle, &overlapped);
    // The operation may still have completed before the cancellation took.
    if (::GetOverlappedResult(handle, &overlapped, &transferred, TRUE)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    // An aborted operation means the cancellation won, which callers see as a time-out.
    return error == ERROR_OPERATION_ABORTED ? WAIT_TIMEOUT : error;
  }
  if (::GetOverlappedResult(handle, &overlapped, &transferred, FALSE)) {
    return ERROR_SUCCESS;
  }
  return ::GetLastError();
}

DWORD toWaitMs(long long milliseconds) {
  if (milliseconds <= 0) {
    return 0;
  }
  // INFINITE is reserved; cap just below it.
  return milliseconds >= static_cast<long long>(INFINITE) ? INFINITE - 1
                                                          : static_cast<DWORD>(milliseconds);
}

}  // namespace zanvi::os::win32
