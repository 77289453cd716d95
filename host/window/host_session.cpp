#include "host/window/host_session.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QSessionManager>
#include <QTimer>

#include "app/core/start_trace.h"
#include "host/desktop_vless/system_proxy.h"
#include "host/window/qt_ui_loop.h"
#include "host/window/session_end.h"

namespace zanvi::host {

namespace {

// The window appears with its first frame already drawn: it is mapped fully transparent and
// turned opaque once that frame has been swapped.
void showAtFirstFrame(QQuickWindow* window) {
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [] {
        startTrace::mark("frame");
        // Reading the icon file brings up the image-format plugins: not before the frame.
        QTimer::singleShot(0, qApp, [] {
          QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/zanvi/host/zanvivpn.png")));
        });
      },
      Qt::SingleShotConnection);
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

HostSession::HostSession(HostConfig config, AppRoot::Options options, bool repairStaleProxy,
                         QObject* parent)
    : QObject(parent), link_(std::make_unique<channel::InProcessLink>()) {
  module_ = std::make_unique<DesktopVlessModule>(link_->second(), std::make_shared<QtUiLoop>(this),
                                                 config);
  if (repairStaleProxy) {
    module_->queueSerial([config, frame = firstFrame_->get_future().share()] {
      frame.wait_for(std::chrono::seconds(2));
      ClearStaleProxy(config);
    });
  }
  startTrace::mark("module");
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
  if (!root_->open()) {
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
  QObject::connect(root_->window(), &QQuickWindow::frameSwapped, this, &HostSession::openFirstFrame,
                   Qt::SingleShotConnection);
  showAtFirstFrame(root_->window());
  co_return true;
}

void HostSession::openFirstFrame() {
  if (!firstFrameOpened_) {
    firstFrameOpened_ = true;
    firstFrame_->set_value();
  }
}

void HostSession::shutdown() {
  openFirstFrame();  // a repair still waiting runs now, before everything stops
  if (module_) {
    module_->shutdownChannel();
  }
}

}  // namespace zanvi::host
