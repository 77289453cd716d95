#include "host/desktop_vless/system_proxy.h"

#include <cstdio>

#include "os/run_once.h"

namespace zanvi::host {
namespace {

// `server` is the proxy string that counts as ours when switching off.
os::ProxyOutcome switchProxy(const HostConfig& config, bool on, std::string_view server) {
  auto outcome = on ? os::enableSystemProxy(server, config.proxyRecordPath())
                    : os::disableSystemProxy(server, config.proxyRecordPath());
  if (on) {
    os::setRunOnce(os::kClearProxyRunOnceEntry, config.hostProgramPath, {"--clear-stale-proxy"});
  } else {
    os::deleteRunOnce(os::kClearProxyRunOnceEntry);
  }
  return outcome;
}

}  // namespace

os::ProxyOutcome SetSystemProxy(const HostConfig& config, TunnelState& state, bool on) {
  auto outcome = switchProxy(config, on, config.proxyServer());
  if (outcome == os::ProxyOutcome::unsupported) {
    std::fputs("[ZanviVPN] system proxy unchanged: this desktop has no proxy settings\n", stderr);
  } else if (outcome == os::ProxyOutcome::failed) {
    std::fputs("[ZanviVPN] system proxy could not be changed\n", stderr);
  }
  state.proxyEnabledByHost = on;
  return outcome;
}

void ClearStaleProxy(const HostConfig& config) {
  os::SystemProxyState current;
  switch (os::readSystemProxy(current)) {
    case os::ProxyOutcome::ok:
      break;
    case os::ProxyOutcome::unsupported:
      // No proxy setting on this desktop, so nothing of ours can be left on;
      // only the cleanup entry itself may be.
      os::deleteRunOnce(os::kClearProxyRunOnceEntry);
      return;
    case os::ProxyOutcome::failed:
      return;
  }
  if (!current.enabled || current.server.empty()) {
    os::deleteRunOnce(os::kClearProxyRunOnceEntry);
    return;
  }
  if (current.server == config.proxyServer() || current.server == kLegacyProxyServer) {
    switchProxy(config, false, current.server);
    return;
  }
  os::deleteRunOnce(os::kClearProxyRunOnceEntry);
}

}  // namespace zanvi::host
