/*
 * Starts the tunnel through the installed service or as a direct child, and reports on and
 * installs that service. QueryService supplies the process id that OpenServicePipe compares with
 * the pipe's other end; StartTunnelViaService then sends one request and keeps the connection in
 * the state if the answer is ok. StartTunnelDirect prepares a configuration file for the core and
 * removes it after the launch. InstallHelper turns the result of an elevated run into an
 * InstallOutcome.
 */
#include "host/desktop_vless/service_client.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "core_launch/child_launch.h"
#include "core_launch/core_program.h"
#include "core_launch/service_pipe_protocol.h"
#include "core_launch/tun_config.h"
#include "core_launch/utf8_path.h"
#include "host/desktop_vless/host_error.h"
#include "os/elevation.h"
#include "os/folders.h"
#include "os/private_file.h"
#include "os/service_query.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zanvi::host {
namespace {

namespace wire = core_launch::service_pipe;

constexpr std::chrono::milliseconds kPipeBusyWait{1000};
constexpr std::chrono::milliseconds kPipeRetryPause{300};
constexpr std::chrono::milliseconds kStartWriteLimit{5000};

Result notAnswering() {
  return Result::failure(host_errors::ServiceNotAnswering());
}

Result tunStartFailed(const std::string& detail) {
  return Result::failure(host_errors::TunStartFailed(detail));
}

// Passes on the text alone, as the outcome has no place for the error's code; the flag separates a
// declined prompt from a real failure.
InstallOutcome installFailed(HostError error, bool cancelled = false) {
  return {false, cancelled, std::move(error.text)};
}

std::optional<os::PipeConnection> openServicePipe(const HostConfig& config) {
  for (int attempt = 0; attempt < config.pipeOpenAttempts; ++attempt) {
    os::PipeConnection::ConnectError error = os::PipeConnection::ConnectError::none;
    auto pipe = os::PipeConnection::connect(config.pipeName, &error);
    if (pipe) {
      return pipe;
    }
    // No pause follows the last attempt, so 10 attempts mean 9 pauses: 2.7 s in all, or 9 s if the
    // pipe is busy each time.
    if (attempt + 1 < config.pipeOpenAttempts) {
      std::this_thread::sleep_for(
          error == os::PipeConnection::ConnectError::busy ? kPipeBusyWait : kPipeRetryPause);
    }
  }
  return std::nullopt;
}

}  // namespace

ServiceQuery QueryService(const HostConfig& config) {
  auto info = os::queryService(config.serviceName);
  ServiceQuery query;
  // A service of the same name whose program lies in another folder counts as not installed, and
  // its process id is hidden as 0. Callers thus need to test just servicePid to know there is a
  // service of this copy to talk to.
  query.installedBeside =
      info.installed && os::samePath(os::parentFolder(info.programPath), config.appFolder);
  query.servicePid = query.installedBeside ? info.pid : 0;
  return query;
}

bool IsElevated(const HostConfig& config) {
  return config.isElevated ? config.isElevated() : os::isElevated();
}

bool PipeWrite(os::PipeConnection& pipe, std::string_view message,
               std::chrono::milliseconds limit) {
  return pipe.write(message, limit);
}

std::optional<std::string> PipeRead(os::PipeConnection& pipe, std::chrono::milliseconds limit) {
  // The byte limit bounds how much a single reply can make the host hold.
  return pipe.read(limit, wire::kMaxReplyBytes);
}

std::optional<os::PipeConnection> OpenServicePipe(const HostConfig& config,
                                                  std::uint32_t servicePid) {
  auto pipe = openServicePipe(config);
  // The pipe is found by name, so this ties it to the process the service manager reported. A
  // service that restarted since the query fails here too, and the caller has to query again.
  if (!pipe || pipe->peerPid() != servicePid) {
    return std::nullopt;
  }
  return pipe;
}

// Expects servicePid from QueryService, where 0 means no usable service. Failures before an answer
// arrives are reported as not answering; a refusal by the service is reported as tunStartFailed.
Result StartTunnelViaService(const HostConfig& config, TunnelState& state, std::uint32_t servicePid,
                             const std::string& tunnelKey,
                             const core_launch::BlockExceptions* block) {
  if (servicePid == 0) {
    return Result::failure(host_errors::ServiceNotRunning());
  }
  auto pipe = OpenServicePipe(config, servicePid);
  if (!pipe) {
    return notAnswering();
  }
  if (!PipeWrite(*pipe, wire::StartRequest(tunnelKey, block), kStartWriteLimit)) {
    return notAnswering();
  }
  auto answer = PipeRead(*pipe, config.serviceAnswerLimit);
  if (!answer) {
    return notAnswering();
  }
  if (*answer == wire::kOk) {
    // Moving the connection into the state keeps it beyond this call; on the other paths it goes
    // away with the local variable.
    state.servicePipe = std::move(pipe);
    return Result::success();
  }
  // Anything but a bare ok is a refusal, and the service's own words become the detail the user
  // sees.
  return tunStartFailed(wire::TextOf(*answer));
}

Result StartTunnelDirect(const HostConfig& config, TunnelState& state,
                         const std::string& tunnelKey) {
  core_launch::TunnelHop hop{tunnelKey, config.programPath(core::kProxyCoreProgram), {}};
#ifndef _WIN32
  hop.userId = static_cast<std::uint32_t>(::getuid());  // the proxy core is our own child
#endif
  const std::string shippedPath = os::joinPath(config.appFolder, core::kTunConfigFile);
  // A file that cannot be opened reads as an empty string, so judging it is left to
  // TunnelConfigFor.
  std::ifstream shipped(core_launch::Utf8Path(shippedPath), std::ios::binary);
  const auto text =
      core_launch::TunnelConfigFor(std::string{std::istreambuf_iterator<char>(shipped), {}}, hop);
  if (!text) {
    return tunStartFailed(core_launch::TunConfigUnusableText(shippedPath));
  }
  // Owner-only, and gone once the core has read it: it holds the hop's key.
  if (!os::writePrivateFile(config.tunnelConfigPath(), *text)) {
    return Result::failure(host_errors::ConfigWriteFailed());
  }
  // The configuration file has to exist until this returns, since the core reads it during its
  // start.
  auto launch = core_launch::LaunchChild(
      config.programPath(core::kTunnelCoreProgram),
      core::arguments(config.tunnelConfigPath(), config.dataFolder), config.appFolder,
      config.tunnelLogPath(), config.tunnelCoreStartWait, state.directTun);
  std::error_code ignored;
  // Runs after a failed launch as well, and an error in removing the file does not change the
  // result of the start.
  std::filesystem::remove(core_launch::Utf8Path(config.tunnelConfigPath()), ignored);
  return launch.ok ? Result::success() : tunStartFailed(launch.failure);
}

// A stopped service gives installed without reachable or running. With no service but an elevated
// host, installed and reachable are true and running is false, because StartTunnelDirect can do
// the work without a service.
channel::Value BuildHelperStatus(const HostConfig& config) {
  auto query = QueryService(config);
  // Elevation is looked up just when no service is installed beside the app.
  bool elevated = !query.installedBeside && IsElevated(config);
  return channel::Value(channel::ValueMap{
      {"installed", channel::Value(query.installedBeside || elevated)},
      {"reachable", channel::Value((!query.installedBeside && elevated) || query.servicePid != 0)},
      {"running", channel::Value(query.servicePid != 0)},
      {"version", channel::Value("service")},
      {"bundledVersion", channel::Value("service")},
      {"outdated", channel::Value(false)},
  });
}

InstallOutcome InstallHelper(const HostConfig& config) {
  const std::string program = config.programPath(core::kServiceProgram);
  std::error_code ec;
  // With the error code overload a failed check does not throw and counts as a missing program.
  if (!std::filesystem::exists(core_launch::Utf8Path(program), ec)) {
    return installFailed(host_errors::ServiceProgramMissing(core_launch::ProgramName(program)));
  }
  auto run = os::runElevated(program, {"install"}, config.installLimit);
  switch (run.outcome) {
    case os::ElevatedRun::Outcome::cancelled:
      return installFailed(host_errors::InstallCancelled(), true);
    case os::ElevatedRun::Outcome::failedToStart:
      return installFailed(host_errors::InstallNotStarted());
    case os::ElevatedRun::Outcome::timedOut:
      return installFailed(host_errors::InstallTimedOut(config.installLimit));
    case os::ElevatedRun::Outcome::killed:
      return installFailed(host_errors::InstallKilled(run.signalName));
    case os::ElevatedRun::Outcome::finished:
      break;
  }
  // A finished run without an exit code is treated as 1, so it is not taken for success.
  const int code = run.exitCode.value_or(1);
  if (code == 0) {
    return {true, false, {}};
  }
  // Code 2 has its own advice to the user; other nonzero codes, such as 3, are reported by number.
  if (code == 2) {
    return installFailed(host_errors::ServiceOutsideInstallFolder());
  }
  return installFailed(host_errors::InstallExited(core_launch::ExitCodeText(code)));
}

}  // namespace zanvi::host
