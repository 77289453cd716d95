#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <future>
#include <memory>

#include "app/app_root.h"
#include "channel/binary_messenger.h"
#include "host/desktop_vless/desktop_vless.h"
#include "host/desktop_vless/host_config.h"
#include "os/window_chrome.h"

namespace zanvi::host {

// One run of the windowed host: the app and the channel module joined in process, the window,
// and the shutdown that stops the tunnel, every core and the proxy on every way out — the
// window closing, the application quitting, the session ending (SIGTERM, SIGHUP, the session
// manager; WM_ENDSESSION on Windows). UI thread only.
class HostSession : public QObject {
  Q_OBJECT

 public:
  // `repairStaleProxy`: this is the first instance, which switches off a proxy a crashed run
  // left on. The repair is the host module's first serial job, so it comes before any call
  // that can set the proxy, and it waits for the window's first frame (2 s at most): the
  // system's proxy settings and their libraries stay off the way to that frame.
  HostSession(HostConfig config, AppRoot::Options options, bool repairStaleProxy = false,
              QObject* parent = nullptr);
  ~HostSession() override;

  // Runs the app's start-up and shows the window once its first frame is drawn. False when
  // the window could not be built.
  QCoro::Task<bool> start();
  AppRoot& root() { return *root_; }

 public slots:
  // Stops everything; later calls find nothing left to stop.
  void shutdown();

 private:
  std::unique_ptr<channel::InProcessLink> link_;
  std::unique_ptr<DesktopVlessModule> module_;
  std::unique_ptr<AppRoot> root_;
  // Windows: the title bar's theme, the minimum size at every DPI and the session end.
  std::unique_ptr<os::WindowChrome> chrome_;
  // Opened at the first frame, or when the session ends before one.
  std::shared_ptr<std::promise<void>> firstFrame_ = std::make_shared<std::promise<void>>();
  bool firstFrameOpened_ = false;
  void openFirstFrame();
};

}  // namespace zanvi::host
