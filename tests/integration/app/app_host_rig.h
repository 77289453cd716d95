#pragma once

// The app's tunnel controller wired to the real channel module in-process, on
// a Qt event loop, with the stand-in core as the proxy core and a local trace
// page. Shared by the end-to-end tests and the connection benchmarks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/clock.h"
#include "app/core/l10n/l.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "host/desktop_vless/desktop_vless.h"
#include "unit/host/test_home.h"

namespace zanvi::testing {

inline constexpr const char* kRigLink =
    "vless://0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0@vpn.example.com:443?security=tls"
    "&sni=vpn.example.com#Frankfurt";

// A network entry with the rig's key, in proxy mode: no tunnel service runs here.
inline ConnectRequest rigRequest() {
  return ConnectRequest{.server = VpnServerInfo{.id = "de-fra-2"},
                        .link = QString(kRigLink),
                        .tunnelPreference = false};
}

// The host module's road to the UI thread, as the host program gives it on Qt.
class QtUiLoop final : public host::UiLoop {
 public:
  ~QtUiLoop() override {
    for (QTimer* timer : timers_) {
      delete timer;
    }
  }
  void post(std::function<void()> job) override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
  }
  void startRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick) override {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, std::move(tick));
    timer->start(period);
    timers_.push_back(timer);
  }

 private:
  std::vector<QTimer*> timers_;
};

inline void ensureQtApp() {
  static int argc = 1;
  static char name[] = "app-host";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    new QCoreApplication(argc, argv);
  }
}

// Runs the event loop until `done` holds or `limit` passes.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limit.count()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Runs a real event loop for `duration`: it sleeps between events as the app's loop does.
inline void spinFor(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs a real event loop until `service` notifies a change after which `done` holds, or
// `limit` passes.
inline bool waitForService(VpnService& service, const std::function<bool()>& done,
                           std::chrono::milliseconds limit) {
  if (done()) {
    return true;
  }
  QEventLoop loop;
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  QObject::connect(&service, &VpnService::changed, &loop, [&] {
    if (done()) {
      loop.quit();
    }
  });
  loop.exec();
  return done();
}

inline bool portFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  close(fd);
  return free;
}

// The app's configuration names the production ports of the proxy core.
inline bool corePortsFree() {
  return portFree(20808) && portFree(20806);
}

// What a rig runs against: the proxy core's program and the trace page's origin ("http://…",
// no path). Without an origin the rig serves its own page on loopback, which answers
// 203.0.113.9 · NL whoever asks.
struct AppHostSetup {
  std::string corePath;
  QString traceOrigin;
  std::chrono::milliseconds checkLimit{3000};  // each of the tunnel check's requests
  std::function<channel::BinaryMessenger&(channel::BinaryMessenger&)> wrap;
};

class AppHostRig {
 public:
#ifdef FAKE_CORE_PATH
  // `messenger` wraps the app's end of the link when given (to observe the traffic).
  explicit AppHostRig(std::function<channel::BinaryMessenger&(channel::BinaryMessenger&)> wrap = {})
      : AppHostRig(AppHostSetup{FAKE_CORE_PATH, QString(), std::chrono::milliseconds{3000},
                                std::move(wrap)}) {}
#endif

  explicit AppHostRig(AppHostSetup setup) {
    ensureQtApp();
    L::init(QStringLiteral("en"));
    static int counter = 0;
    base_ = TestHome::instance().root() + "/app-case" + std::to_string(++counter);
    std::filesystem::create_directories(base_ + "/app");
    std::filesystem::create_directories(base_ + "/data");
    std::filesystem::create_symlink(setup.corePath, base_ + "/app/zanvivpn-core");
    config.dataFolder = base_ + "/data";
    config.appFolder = base_ + "/app";
    config.hostProgramPath = base_ + "/app/zanvivpn";
    config.pipeName = base_ + "/tun.sock";
    config.serviceName = "zanvivpn-test";
    config.isElevated = [] { return false; };
    module = host::RegisterDesktopVless(link_.first(), std::make_shared<QtUiLoop>(), config);

    QString origin = setup.traceOrigin;
    if (origin.isEmpty()) {
      trace_.Get("/cdn-cgi/trace", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fl=1\nh=trace.test\nip=203.0.113.9\nloc=NL\n", "text/plain");
      });
      const int port = trace_.bind_to_any_port("127.0.0.1");
      traceThread_ = std::thread([this] { trace_.listen_after_bind(); });
      origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    auto wrap = std::move(setup.wrap);
    channel::BinaryMessenger& appEnd = wrap ? wrap(link_.second()) : link_.second();
    channel = std::make_unique<DesktopChannel>(appEnd);
    bridge = std::make_unique<DesktopBridge>(*channel);
    TunnelCheckTargets targets{QUrl(origin + "/cdn-cgi/trace"), QUrl(origin + "/generate_204"),
                               setup.checkLimit};
    DesktopVlessService::Ports ports;
    ports.checkTunnel = [targets](std::optional<ProxyEndpoint> proxy) {
      return checkTunnel(targets, std::move(proxy));
    };
    service = std::make_unique<DesktopVlessService>(*channel, *bridge, Clock::system(),
                                                    "https://rules.test", std::move(ports));
    service->setOnLog([this](const QString& text, ConsoleTone tone) {
      lines.push_back({text, tone});
    });
  }

  ~AppHostRig() {
    if (service->state() != VpnConnectionState::disconnected) {
      pending = service->disconnect();
      spinUntil([this] { return service->state() == VpnConnectionState::disconnected; },
                std::chrono::seconds{8});
    }
    service.reset();
    bridge.reset();
    channel.reset();
    module->shutdownChannel();
    module.reset();
    if (traceThread_.joinable()) {
      trace_.stop();
      traceThread_.join();
    }
  }

  host::HostConfig config;
  std::unique_ptr<host::DesktopVlessModule> module;
  std::unique_ptr<DesktopChannel> channel;
  std::unique_ptr<DesktopBridge> bridge;
  std::unique_ptr<DesktopVlessService> service;
  std::vector<std::pair<QString, ConsoleTone>> lines;
  QCoro::Task<void> pending;

 private:
  std::string base_;
  channel::InProcessLink link_;
  httplib::Server trace_;
  std::thread traceThread_;
};

}  // namespace zanvi::testing
