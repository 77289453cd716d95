#pragma once

// Every failure the host reports to the app: a code the app reads (the channel's words) and a
// Russian text the app shows unchanged. The texts are all in host_error.cpp, so that one table
// holds what the host can say.

#include <chrono>
#include <string>

#include "channel/desktop_vless_protocol.h"

namespace zanvi::host {

// The codes are the channel's own (channel/desktop_vless_protocol.h).
using HostErrorCode = channel::desktop_vless::ErrorCode;

struct HostError {
  HostErrorCode code = HostErrorCode::badArgs;
  std::string text;
};

// The failures the host reports, each with its text.
namespace host_errors {
HostError ConfigMissing();
HostError NeedsAdmin();
HostError ConfigWriteFailed();
// The proxy core's file cannot be run: `why` names the file.
HostError ProxyCoreUnusable(std::string why);
// The starter's own failure, with the hint about the proxy port it needs.
HostError ProxyCoreStartFailed(const std::string& launchFailure, int mixedPort);
HostError ServiceNotRunning();
HostError ServiceNotAnswering();
HostError TunStartFailed(const std::string& detail);
// The kill switch is on, but the server of the configuration has no address to let through.
HostError KillSwitchWithoutServer();
// The installation: the user declined the elevation prompt; the service program is missing;
// the installer did not start, ran out of time, was killed or exited with a failure.
HostError InstallCancelled();
HostError ServiceProgramMissing(const std::string& programName);
HostError InstallNotStarted();
HostError InstallTimedOut(std::chrono::milliseconds limit);
HostError InstallKilled(const std::string& signalName);
HostError ServiceOutsideInstallFolder();
HostError InstallExited(const std::string& exitCodeText);
}  // namespace host_errors

// Not a reply but a notice: the service stopped answering while it ran the tunnel.
std::string ServiceStoppedAnsweringText();

}  // namespace zanvi::host
