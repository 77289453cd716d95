// zanvivpn: the host program. Repairs a proxy a crashed run left on, opens the window with the
// app, serves the app's channel, and stops every core and the proxy before it exits.

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QSessionManager>

#include <cstdio>

#include "app/app_root.h"
#include "channel/binary_messenger.h"
#include "host/desktop_vless/desktop_vless.h"
#include "host/window/display_probe.h"
#include "host/window/qt_ui_loop.h"
#include "host/window/session_end.h"
#include "host/window/startup.h"

namespace {

// The window appears with its first frame already drawn: it is mapped fully transparent and
// turned opaque once that frame has been swapped.
void showAtFirstFrame(QQuickWindow* window) {
  window->setOpacity(0.0);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, connection] {
    QObject::disconnect(*connection);
    window->setOpacity(1.0);
  });
  window->show();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zanvi;
  if (host::hasClearStaleProxySwitch(argc, argv)) {
    return host::runClearStaleProxyMode(host::HostConfig::production());
  }
  if (auto why = host::missingDisplay()) {
    std::fprintf(stderr, "zanvivpn: %s\n", why->c_str());
    return 2;
  }

  const host::HostConfig config = host::HostConfig::production();
  // Held, never released, until the process ends.
  [[maybe_unused]] const auto instance = host::claimInstance(config);

  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("zanvivpn"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Zanvi VPN"));
  QGuiApplication::setDesktopFileName(QStringLiteral("zanvivpn"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/zanvi/host/zanvivpn.png")));

  channel::InProcessLink link;
  auto uiLoop = std::make_shared<host::QtUiLoop>(&app);
  host::DesktopVlessModule module(link.second(), uiLoop, config);
  AppRoot root(link.first(), AppRoot::Options{});

  // Every way out stops the tunnel, the cores and the proxy first; a second run finds
  // nothing left to stop.
  auto shutdown = [&module] { module.shutdownChannel(); };
  host::SessionEnd sessionEnd;
  QObject::connect(&sessionEnd, &host::SessionEnd::ending, &app, [&] {
    shutdown();
    QGuiApplication::quit();
  });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&](QSessionManager&) { shutdown(); });
  QObject::connect(&app, &QGuiApplication::aboutToQuit, &app, shutdown);

  if (!QCoro::waitFor(root.start())) {
    std::fprintf(stderr, "zanvivpn: the main window could not be created\n");
    shutdown();
    return 1;
  }
  showAtFirstFrame(root.window());
  const int code = QGuiApplication::exec();
  shutdown();
  root.dispose();
  return code;
}
