// A stand-in program the Win32 tests start: it plays a core that stays up or
// fails early, reports what it inherited, or starts a child and vanishes.
//
//   stay                      write to stdout and stderr, then run until ended
//   fail CODE                 write coloured CRLF log lines, exit with CODE at once
//   linger MS                 run MS milliseconds, then exit with 0
//   handle VALUE              tell whether the numeric handle VALUE is usable here
//   spawn-and-vanish LOG PID  start "stay" as a child, write its pid to PID, end abruptly
//   cwd                       print the working folder
//   run ...                   as the core "sing-box.exe": the same as stay
//   tunnel                    as the host "zanvivpn.exe": send a keyed start, then "stop", to the
//                             service's pipe and print each answer on a line

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "core_launch/service_pipe_protocol.h"
#include "os/child_process.h"
#include "os/message_pipe.h"
#include "os/process_info.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "stay" || mode == "run") {
    std::fputs("core out\n", stdout);
    std::fputs("core err\n", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::Sleep(60000);
    return 0;
  }
  if (mode == "linger" && argc > 2) {
    ::Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    return 0;
  }
  if (mode == "fail" && argc > 2) {
    std::fputs("\x1b[36mINFO\x1b[0m starting\r\n", stderr);
    std::fputs("\x1b[31mFATAL\x1b[0m listen tcp 127.0.0.1:20808: bind: address in use\r\n", stderr);
    return static_cast<int>(std::strtoul(argv[2], nullptr, 10));
  }
  if (mode == "handle" && argc > 2) {
    const auto value = static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10));
    DWORD flags = 0;
    const bool usable = ::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
    std::printf("%s\n", usable ? "inherited" : "not inherited");
    return 0;
  }
  if (mode == "spawn-and-vanish" && argc > 3) {
    auto spawned = zanvi::os::ChildProcess::spawn(
        {zanvi::os::currentExecutablePath(), {"stay"}, ".", argv[2]});
    auto* child = std::get_if<zanvi::os::ChildProcess>(&spawned);
    if (child == nullptr) {
      return 2;
    }
    if (FILE* out = std::fopen(argv[3], "w")) {
      std::fprintf(out, "%u\n", child->pid());
      std::fclose(out);
    }
    // No clean-up: the child must die with this process through the job.
    ::TerminateProcess(::GetCurrentProcess(), 0);
  }
  if (mode == "tunnel") {
    auto pipe = zanvi::os::PipeConnection::connect(zanvi::os::tunnelPipeName());
    if (!pipe) {
      return 2;
    }
    // A start carries the hop's key for the TUN configuration the service keys.
    const std::string start =
        zanvi::core_launch::service_pipe::StartRequest("AAAAAAAAAAAAAAAAAAAAAA==");
    for (const std::string& request : {start, std::string("stop")}) {
      if (!pipe->write(request, std::chrono::seconds{5})) {
        return 3;
      }
      const auto answer = pipe->read(std::chrono::seconds{20});
      std::printf("%s\n", answer ? answer->c_str() : "(no answer)");
      std::fflush(stdout);
    }
    return 0;
  }
  if (mode == "cwd") {
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    std::printf("%ls\n", folder);
    return 0;
  }
  return 1;
}
