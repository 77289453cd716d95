#include "service/service_error.h"

#include <cstdio>

#include "core_launch/core_program.h"
#include "core_launch/service_pipe_protocol.h"

#ifdef _WIN32
#include <cwchar>

#include "os/win32/win_util.h"
#endif

namespace zanvi::service {

namespace {

namespace wire = core_launch::service_pipe;

// What differs between the platforms' service managers, said once.
struct PlatformWords {
  const char* service;  // what the program is
  const char* account;  // whom the service runs as
  const char* home;     // where it must be installed
  const char* notUp;    // the service was started but never came up
};
#ifdef _WIN32
constexpr PlatformWords kPlatform{"a Windows service", "SYSTEM", "Program Files",
                                  "service did not reach RUNNING"};
#else
constexpr PlatformWords kPlatform{"a systemd service", "root", "/opt or /usr",
                                  "service did not become active"};
#endif

ServiceError failure(ExitCode code, const std::string& text) {
  return {code, "zanvivpn-service: " + text};
}

}  // namespace

namespace service_errors {

ServiceError Usage() {
  return {kExitUsage,
          "usage: " + core::programFile(core::kServiceProgram) + " [install|uninstall|stop]"};
}

ServiceError NotUnderManager() {
  return failure(kExitUsage,
                 std::string("this is ") + kPlatform.service + ". Use install / uninstall.");
}

ServiceError NotInstallable(const std::string& program) {
  return failure(kExitNotInstallable, "refusing to install from " + program +
                                          " - the service runs as " + kPlatform.account +
                                          " and must live under " + kPlatform.home + ".");
}

ServiceError ManagerUnreachable(const std::string& detail) {
  return failure(kExitManager, detail);
}

ServiceError StepFailed(ExitCode code, const std::string& step, long systemCode) {
  return failure(code, step + " failed: " + std::to_string(systemCode));
}

ServiceError NotRunning() {
  return failure(kExitNotRunning, kPlatform.notUp);
}

}  // namespace service_errors

int Report(const ServiceError& error) {
#ifdef _WIN32
  // Paths in the line may be any text: the console gets it as wide characters.
  std::fputws(os::win32::widen(error.line + "\n").c_str(), stderr);
#else
  std::fputs((error.line + "\n").c_str(), stderr);
#endif
  return error.code;
}

namespace pipe_texts {

std::string Failed(const std::string& failure) {
  return wire::WithText(wire::kError, failure);
}

std::string StartWithoutKey() {
  return "Запрос без ключа туннеля: приложение и служба Zanvi VPN разных версий — "
         "переустановите Zanvi VPN.";
}

std::string RunConfigNotWritten(const std::string& path) {
  return "Не удалось записать " + path + ".";
}

std::string BlockNotLifted() {
  return "Не удалось снять блокировку интернета — перезагрузите компьютер.";
}

std::string UnknownCommand() {
  return wire::WithText(wire::kError, "unknown command");
}

std::string ForeignCaller() {
  return wire::WithText(wire::kError, "forbidden: команды принимаются только от " +
                                          core::programFile(core::kHostProgram) +
                                          " из папки службы.");
}

std::string CoreEnded(int exitCode, const std::string& logTail) {
  std::string text = "sing-box неожиданно завершился (код " + std::to_string(exitCode) + ").";
  if (!logTail.empty()) {
    text += "\n" + logTail;
  }
  return wire::WithText(wire::kExited, text);
}

std::string TakenOver() {
  return wire::WithText(wire::kExited, "VPN подключили из другого окна Zanvi VPN.");
}

}  // namespace pipe_texts

}  // namespace zanvi::service
