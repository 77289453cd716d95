// Loaded with LD_PRELOAD into an installed zanvivpn, so that the service sees the real host
// program as its caller while the host module's own code talks to it. With ZANVI_HOST_DRIVER
// set it runs in place of the program's main, answers one line per command read from
// standard input, and ends the process at end of input:
//   query          "installed=0|1 pid=N" (the service beside this program, and its process)
//   connect FILE   the host's proxy-mode connect with the core configuration in FILE
//   connect-tunnel FILE  the host's full-tunnel connect: the proxy core with FILE, then the
//                  service's tunnel
//   connect-guarded FILE [lan]  the same with the kill switch on (and the local network let
//                  through)
//   block-status   "on", "off" or "none": the kill switch's block, as the service tells it
//   unblock        the block lifted, as Disconnect and the switch turned off ask
//   stats          "up=N down=N" from the running core's control API, or "none"
//   tunnel-start [KEY]  ask the running service for the tunnel (even when not installed beside
//                  us), its hop keyed with KEY (a fixed key without)
//   tunnel-stop    the host's disconnect (also "disconnect"): the service's tunnel, the
//                  system proxy and the proxy core end
//   close          close the service connection without a word
//   notice SECONDS wait for the service's notice, a broken connection or an ended core
//   proxy-on / proxy-off / repair   the system proxy, as connect, disconnect and start do
// Replies are "ok", "failure <text>", "notice <text>", "none"; newlines in texts become " | ".

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "core_launch/core_secrets.h"
#include "host/desktop_vless/core_control.h"
#include "host/desktop_vless/kill_switch.h"
#include "host/desktop_vless/service_client.h"
#include "host/desktop_vless/system_proxy.h"
#include "host/desktop_vless/traffic_stats.h"
#include "os/service_query.h"

namespace {

using namespace zanvi;

std::string oneLine(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
    text.replace(at, 1, " | ");
  }
  return text;
}

std::string resultWord(const host::Result& result) {
  return result.ok ? "ok"
                   : "failure " +
                         oneLine(std::string(channel::desktop_vless::wireCode(result.error.code)) +
                                 ": " + result.error.text);
}

std::string proxyWord(os::ProxyOutcome outcome) {
  switch (outcome) {
    case os::ProxyOutcome::ok:
      return "ok";
    case os::ProxyOutcome::unsupported:
      return "failure unsupported";
    case os::ProxyOutcome::failed:
      return "failure failed";
  }
  return "failure";
}

std::string waitForNotice(const host::HostConfig& config, host::TunnelState& state,
                          std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (state.servicePipe && std::chrono::steady_clock::now() < deadline) {
    const host::HealthReport report = host::PollHealth(config, state);
    if (!report.failure.empty()) {
      return "notice " + oneLine(report.failure);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
  }
  return "none";
}

// The control API's secret of the core the last connect started, as the host keeps it.
std::string controlSecret;

std::string handle(const std::string& line, const host::HostConfig& config,
                   host::TunnelState& state) {
  const std::string command = line.substr(0, line.find(' '));
  const std::string argument = line.size() > command.size() ? line.substr(command.size() + 1) : "";
  if (command == "query") {
    const host::ServiceQuery query = host::QueryService(config);
    return "installed=" + std::to_string(query.installedBeside ? 1 : 0) +
           " pid=" + std::to_string(os::queryService(config.serviceName).pid);
  }
  if (command == "tunnel-start") {
    // A copy elsewhere is not "beside" the service; it asks the running service all the same,
    // as a hostile caller would.
    // Keyed for a proxy core that need not run: the service only starts the TUN core.
    const host::Result result =
        host::StartTunnelViaService(config, state, os::queryService(config.serviceName).pid,
                                    argument.empty() ? "AAAAAAAAAAAAAAAAAAAAAA==" : argument);
    return resultWord(result);
  }
  if (command == "connect" || command == "connect-tunnel" || command == "connect-guarded") {
    const std::string path = argument.substr(0, argument.find(' '));
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      return "failure cannot read " + path;
    }
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    controlSecret = core::ReadCoreSecrets(text).controlSecret;
    const host::KillSwitch killSwitch{command == "connect-guarded", argument.ends_with(" lan")};
    return resultWord(host::Connect(config, state, text, command != "connect", killSwitch));
  }
  if (command == "block-status") {
    const auto blocked = host::QueryBlock(config);
    return blocked ? (*blocked ? "on" : "off") : "none";
  }
  if (command == "unblock") {
    return host::LiftBlock(config) ? "ok" : "failure not lifted";
  }
  if (command == "stats") {
    const auto totals = host::ReadTrafficTotals(config.controlPort, controlSecret);
    return totals ? "up=" + std::to_string(totals->upload) +
                        " down=" + std::to_string(totals->download)
                  : "none";
  }
  if (command == "tunnel-stop" || command == "disconnect") {
    host::StopAll(config, state);
    return "ok";
  }
  if (command == "close") {
    if (state.servicePipe) {
      state.servicePipe->close();
      state.servicePipe.reset();
    }
    return "ok";
  }
  if (command == "notice") {
    return waitForNotice(config, state, std::chrono::seconds{std::atoi(argument.c_str())});
  }
  if (command == "proxy-on" || command == "proxy-off") {
    return proxyWord(host::SetSystemProxy(config, state, command == "proxy-on"));
  }
  if (command == "repair") {
    host::ClearStaleProxy(config);
    return "ok";
  }
  return "failure unknown command " + command;
}

int driverMain(int, char**, char**) {
  // Programs the host module starts (systemctl) must not load the driver again.
  ::unsetenv("LD_PRELOAD");
  ::unsetenv("ZANVI_HOST_DRIVER");
  const host::HostConfig config = host::HostConfig::production();
  host::TunnelState state;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << handle(line, config, state) << std::endl;
  }
  return 0;
}

}  // namespace

// The C library's start of every program: with ZANVI_HOST_DRIVER set, the driver runs in place
// of the program's main, after every initialiser of the program and of this library has run.
extern "C" int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv,
                                 void (*init)(), void (*fini)(), void (*loaderFini)(),
                                 void* stackEnd) {
  using Start =
      int (*)(int (*)(int, char**, char**), int, char**, void (*)(), void (*)(), void (*)(), void*);
  const auto start = reinterpret_cast<Start>(::dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(std::getenv("ZANVI_HOST_DRIVER") != nullptr ? driverMain : main, argc, argv, init,
               fini, loaderFini, stackEnd);
}
