#pragma once

// Every failure the service reports, and where: on its command line an exit code (the host
// reads only that) and one line on standard error; on its pipe the word "error" or "exited"
// and a Russian text the app shows. All the texts are made in service_error.cpp.

#include <string>

#include "service/exit_codes.h"

namespace zanvi::service {

// A failure of the command line.
struct ServiceError {
  ExitCode code = kExitUsage;
  std::string line;  // UTF-8, without the line feed
};

namespace service_errors {
ServiceError Usage();
// Started by hand without an argument.
ServiceError NotUnderManager();
// Install refused: `program` is not where only the system's owner can write.
ServiceError NotInstallable(const std::string& program);
// The service manager cannot be reached; `detail` says how it failed.
ServiceError ManagerUnreachable(const std::string& detail);
// One step of writing, registering, starting or removing the service failed with the
// system's `systemCode`; `code` is the command's exit code for that step.
ServiceError StepFailed(ExitCode code, const std::string& step, long systemCode);
// The service was started but never came up.
ServiceError NotRunning();
}  // namespace service_errors

// Writes the failure's line to standard error; the exit code.
int Report(const ServiceError& error);

// What the pipe carries back: a refused start or request, and the notices of an ended core.
namespace pipe_texts {
std::string Failed(const std::string& failure);
// Failures of a request, for Failed.
std::string StartWithoutKey();
std::string RunConfigNotWritten(const std::string& path);
// The kill switch's block could not be removed from the firewall.
std::string BlockNotLifted();
std::string UnknownCommand();
std::string ForeignCaller();
std::string CoreEnded(int exitCode, const std::string& logTail);
std::string TakenOver();
}  // namespace pipe_texts

}  // namespace zanvi::service
