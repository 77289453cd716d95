#include "host/desktop_vless/core_control.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "core_launch/child_launch.h"
#include "core_launch/core_program.h"
#include "core_launch/core_secrets.h"
#include "core_launch/log_tail.h"
#include "core_launch/service_pipe_protocol.h"
#include "core_launch/utf8_path.h"
#include "host/desktop_vless/host_error.h"
#include "host/desktop_vless/kill_switch.h"
#include "host/desktop_vless/service_client.h"
#include "host/desktop_vless/system_proxy.h"
#include "os/private_file.h"
#include "os/tcp.h"

namespace zanvi::host {
namespace {

namespace wire = core_launch::service_pipe;

constexpr std::chrono::milliseconds kStopLimit{5000};
constexpr std::chrono::milliseconds kNoticeReadLimit{1000};

// A child found ended: its failure text with the tail of its log.
HealthReport childEnded(int exitCode, std::string text, const std::string& logPath) {
  HealthReport report;
  report.exitCode = exitCode;
  report.failure = std::move(text);
  std::string tail = core_launch::ReadCleanTail(logPath);
  if (!tail.empty()) {
    report.failure += "\n" + tail;
  }
  return report;
}

#ifndef _WIN32
// A proxy core that was removed or lost its execute bits after installation: the text names
// the file with its full path, as the package puts it there, so the user sees what to restore.
// (Windows keeps the starter's own text, which names the file beside the application.)
std::optional<std::string> proxyCoreUnusable(const std::string& program) {
  std::error_code ec;
  const auto status = std::filesystem::status(core_launch::Utf8Path(program), ec);
  if (!std::filesystem::is_regular_file(status)) {
    return program + " не найден рядом с приложением — переустановите пакет zanvivpn.";
  }
  using std::filesystem::perms;
  if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) ==
      perms::none) {
    return program +
           " рядом с приложением не запускается: у файла нет права на запуск — "
           "переустановите пакет zanvivpn.";
  }
  return std::nullopt;
}
#endif

void removeConfig(const HostConfig& config) {
  std::error_code ignored;
  std::filesystem::remove(core_launch::Utf8Path(config.configPath()), ignored);
}

// The core reads its configuration before it listens, so once its control API answers the
// file can go (a bare connect there, unlike one to an inbound, leaves no line in its log): the
// key's secret then lives only in the sealed store and in memory. Surviving the start-up wait
// proves nothing on a loaded machine (the core's runtime may not have reached the file yet, and
// then dies on "no such file"); a core that does not answer within the limit keeps the file until
// the stop removes it.
void removeConfigOnceRead(const HostConfig& config, os::ChildProcess& core) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline && !core.waitForExit(0ms)) {
    if (os::TcpStream::connectIpv4(core::kLoopback, config.controlPort, 500ms)) {
      removeConfig(config);
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

Result Connect(const HostConfig& config, TunnelState& state, const std::string& configText,
               bool tunnel, KillSwitch killSwitch) {
  StopAll(config, state);

  ServiceQuery service;
  if (tunnel) {
    service = QueryService(config);
    if (!service.installedBeside && !IsElevated(config)) {
      return Result::failure(host_errors::NeedsAdmin());
    }
  }

  // The parents too: a fresh account may not have its XDG data folder yet.
  std::error_code ignored;
  std::filesystem::create_directories(core_launch::Utf8Path(config.dataFolder), ignored);
  // Owner-only: the configuration holds the key's secret.
  if (!os::writePrivateFile(config.configPath(), configText)) {
    return Result::failure(host_errors::ConfigWriteFailed());
  }

  const std::string proxyCore = config.programPath(core::kProxyCoreProgram);
#ifndef _WIN32
  // Said before the port hint below, which does not apply to a file that is not there.
  if (auto unusable = proxyCoreUnusable(proxyCore)) {
    return Result::failure(host_errors::ProxyCoreUnusable(std::move(*unusable)));
  }
#endif
  auto launch = core_launch::LaunchChild(
      proxyCore, core::arguments(config.configPath(), config.dataFolder), config.appFolder,
      config.coreLogPath(), config.proxyCoreStartWait, state.proxyCore);
  if (!launch.ok) {
    removeConfig(config);
    return Result::failure(host_errors::ProxyCoreStartFailed(launch.failure, config.mixedPort));
  }
  removeConfigOnceRead(config, state.proxyCore);

  if (tunnel) {
    const std::string tunnelKey = core::ReadCoreSecrets(configText).tunnelKey;
    // The block is the service's: an elevated host's own tunnel core runs without it.
    std::optional<core_launch::BlockExceptions> block;
    if (killSwitch.on && service.installedBeside) {
      block = KillSwitchExceptions(configText, killSwitch.allowLan);
      if (!block) {
        StopAll(config, state);
        return Result::failure(host_errors::KillSwitchWithoutServer());
      }
    }
    Result started = service.installedBeside
                         ? StartTunnelViaService(config, state, service.servicePid, tunnelKey,
                                                 block ? &*block : nullptr)
                         : StartTunnelDirect(config, state, tunnelKey);
    if (!started.ok) {
      StopAll(config, state);
    }
    return started;
  }
  SetSystemProxy(config, state, true);
  return Result::success();
}

void StopAll(const HostConfig& config, TunnelState& state) {
  if (state.servicePipe) {
    if (PipeWrite(*state.servicePipe, wire::kStop, kStopLimit)) {
      PipeRead(*state.servicePipe, kStopLimit);
    }
    state.servicePipe->close();
    state.servicePipe.reset();
  }
  core_launch::StopChild(state.directTun);
  if (state.proxyEnabledByHost) {
    SetSystemProxy(config, state, false);
  }
  core_launch::StopChild(state.proxyCore);
  removeConfig(config);  // a connect cut short between its write and its start
}

HealthReport PollHealth(const HostConfig& config, TunnelState& state) {
  HealthReport report;
  if (state.servicePipe) {
    auto waiting = state.servicePipe->bytesWaiting();
    if (!waiting) {
      report.failure = ServiceStoppedAnsweringText();
    } else if (*waiting > 0) {
      auto message = PipeRead(*state.servicePipe, kNoticeReadLimit);
      if (message && message->starts_with(wire::kExited)) {
        report.failure = wire::TextOf(*message);
      }
    }
    if (!report.failure.empty()) {
      state.servicePipe->close();
      state.servicePipe.reset();
    }
  }
  if (!report.failure.empty()) {
    StopAll(config, state);
    return report;
  }

  if (state.directTun.running()) {
    if (auto code = state.directTun.waitForExit(std::chrono::milliseconds{0})) {
      report = childEnded(
          *code, "sing-box неожиданно завершился (код " + core_launch::ExitCodeText(*code) + ").",
          config.tunnelLogPath());
      StopAll(config, state);
      return report;
    }
  }
  if (state.proxyCore.running()) {
    if (auto code = state.proxyCore.waitForExit(std::chrono::milliseconds{0})) {
      report = childEnded(
          *code,
          "Ядро Zanvi VPN неожиданно завершилось (код " + core_launch::ExitCodeText(*code) + ").",
          config.coreLogPath());
      StopAll(config, state);
    }
  }
  return report;
}

}  // namespace zanvi::host
