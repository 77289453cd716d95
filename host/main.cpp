// zanvivpn: the host program. Repairs a proxy a crashed run left on, opens the window with the
// app, serves the app's channel, and stops every core and the proxy before it exits.

#include <QCoro/QCoroTask>
#include <QGuiApplication>

#include <cstdio>

#include "app/core/start_trace.h"
#include "host/desktop_vless/system_proxy.h"
#include "host/window/display_probe.h"
#include "host/window/host_session.h"
#include "host/window/startup.h"

int main(int argc, char** argv) {
  using namespace zanvi;
  startTrace::mark("main");
  if (host::hasClearStaleProxySwitch(argc, argv)) {
    return host::runClearStaleProxyMode(host::HostConfig::production());
  }

  const host::HostConfig config = host::HostConfig::production();
  // Held, never released, until the process ends. Taken before the display is looked for, so
  // that a start that cannot open a window still repairs a proxy a crashed run left on.
  const auto instance = host::takeInstanceLock();
  startTrace::mark("instance");
  if (auto why = host::missingDisplay()) {
    if (instance) {
      host::ClearStaleProxy(config);
    }
    std::fprintf(stderr, "zanvivpn: %s\n", why->c_str());
    return 1;  // the window cannot be created
  }

  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("zanvivpn"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Zanvi VPN"));
  QGuiApplication::setDesktopFileName(QStringLiteral("zanvivpn"));
  startTrace::mark("toolkit");

  host::HostSession session(config, AppRoot::Options{}, instance.has_value());
  if (!QCoro::waitFor(session.start())) {
    std::fprintf(stderr, "zanvivpn: the main window could not be created\n");
    return 1;
  }
  const int code = QGuiApplication::exec();
  session.shutdown();
  return code;
}
