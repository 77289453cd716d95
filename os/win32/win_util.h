#pragma once

// Small helpers shared by the Win32 side of the seam: text conversion between
// the UTF-8 the callers speak and the wide text of the system, a handle that
// closes itself, and command-line quoting.

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zanvi::os::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// Owns a kernel handle; both null and INVALID_HANDLE_VALUE mean "none".
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.handle_, nullptr));
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) {
      ::CloseHandle(handle_);
    }
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// One argument as the C runtime's parser reads it back: left bare when it
// holds only plain characters, otherwise quoted with its quotes and the
// backslashes before them (and before the closing quote) escaped.
std::wstring quoteArgument(std::wstring_view argument);
// "program" arg1 arg2 ...: the program always in quotes.
std::wstring commandLine(std::wstring_view program, const std::vector<std::string>& arguments);

// Waits for an overlapped operation on `handle` up to `limitMs`. On time-out
// the operation is cancelled and its end awaited, so the buffer and the
// OVERLAPPED record may go away afterwards. Returns ERROR_SUCCESS, the
// operation's own error, or WAIT_TIMEOUT; `transferred` gets the byte count.
DWORD finishOverlapped(HANDLE handle, OVERLAPPED& overlapped, DWORD limitMs, DWORD& transferred);

// A time limit as the wait functions take it.
DWORD toWaitMs(long long milliseconds);

}  // namespace zanvi::os::win32
