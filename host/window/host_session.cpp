#include "host/window/host_session.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSessionManager>

#include "host/window/qt_ui_loop.h"
#include "host/window/session_end.h"

namespace zanvi::host {

namespace {

// The window appears with its first frame already drawn: it is mapped fully transparent and
// turned opaque once that frame has been swapped.
void showAtFirstFrame(QQuickWindow* window) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    window->show();  // nothing is mapped anyway
    return;
  }
  window->setOpacity(0.0);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, connection] {
    QObject::disconnect(*connection);
    window->setOpacity(1.0);
  });
  window->show();
}

}  // namespace

HostSession::HostSession(HostConfig config, AppRoot::Options options, QObject* parent)
    : QObject(parent), link_(std::make_unique<channel::InProcessLink>()) {
  module_ = std::make_unique<DesktopVlessModule>(link_->second(), std::make_shared<QtUiLoop>(this),
                                                 std::move(config));
  root_ = std::make_unique<AppRoot>(link_->first(), std::move(options));

  auto* sessionEnd = new SessionEnd(this);
  connect(sessionEnd, &SessionEnd::ending, this, [this] {
    shutdown();
    QGuiApplication::quit();
  });
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { shutdown(); });
  connect(qApp, &QGuiApplication::aboutToQuit, this, &HostSession::shutdown);
}

HostSession::~HostSession() {
  shutdown();
  chrome_.reset();  // unhooked while the window still exists
  root_.reset();    // the app goes before the module it talks to
  module_.reset();
}

QCoro::Task<bool> HostSession::start() {
  const bool built = co_await root_->start();
  if (!built) {
    co_return false;
  }
  // Closing the window ends the run: stop everything before the app goes.
  connect(root_->window(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(shutdown()));
#ifdef _WIN32
  // Hooked before the first show, so the title bar is dark from the start. Windows ends the
  // process soon after WM_ENDSESSION returns: the shutdown runs inside it.
  chrome_ = std::make_unique<os::WindowChrome>(
      static_cast<os::NativeWindow>(root_->window()->winId()),
      os::WindowChromeEvents{.sessionEnding = [this] { shutdown(); }});
#endif
  showAtFirstFrame(root_->window());
  co_return true;
}

void HostSession::shutdown() {
  if (module_) {
    module_->shutdownChannel();
  }
}

}  // namespace zanvi::host
