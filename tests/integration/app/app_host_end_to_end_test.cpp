#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/core/clock.h"
#include "app/core/l10n/l.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "host/desktop_vless/desktop_vless.h"
#include "unit/host/loopback.h"
#include "unit/host/test_home.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;

// Private HOME, XDG folders and GSettings backend before anything reads them.
const auto& kHome = testing::TestHome::instance();

constexpr const char* kLink =
    "vless://0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0@vpn.example.com:443?security=tls"
    "&sni=vpn.example.com#Frankfurt";

// The host module's road to the UI thread, as the host program gives it on Qt.
class QtUiLoop final : public host::UiLoop {
 public:
  void post(std::function<void()> job) override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
  }
  void startRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick) override {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, std::move(tick));
    timer->start(period);
    timers_.push_back(timer);
  }
  ~QtUiLoop() override {
    for (QTimer* timer : timers_) {
      delete timer;
    }
  }

 private:
  std::vector<QTimer*> timers_;
};

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limit.count()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

bool portFree(int port) {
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

class AppHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app-integration";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
      new QCoreApplication(argc, argv);
    }
    L::init(QStringLiteral("en"));
    // The app's configuration names the production ports of the proxy core.
    if (!portFree(20808) || !portFree(20806)) {
      GTEST_SKIP() << "the proxy core's ports 20808/20806 are taken on this machine";
    }
    static int counter = 0;
    base_ = kHome.root() + "/app-case" + std::to_string(++counter);
    std::filesystem::create_directories(base_ + "/app");
    std::filesystem::create_directories(base_ + "/data");
    std::filesystem::create_symlink(FAKE_CORE_PATH, base_ + "/app/zanvivpn-core");
    host::HostConfig config;
    config.dataFolder = base_ + "/data";
    config.appFolder = base_ + "/app";
    config.hostProgramPath = base_ + "/app/zanvivpn";
    config.pipeName = base_ + "/tun.sock";
    config.serviceName = "zanvivpn-test";
    config.isElevated = [] { return false; };
    module_ = host::RegisterDesktopVless(link_.first(), std::make_shared<QtUiLoop>(), config);

    trace_.Get("/cdn-cgi/trace", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("fl=1\nh=trace.test\nip=203.0.113.9\nloc=NL\n", "text/plain");
    });
    tracePort_ = trace_.bind_to_any_port("127.0.0.1");
    traceThread_ = std::thread([this] { trace_.listen_after_bind(); });

    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(tracePort_);
    TunnelCheckTargets targets{QUrl(origin + "/cdn-cgi/trace"), QUrl(origin + "/generate_204"),
                               3000ms};
    DesktopVlessService::Ports ports;
    ports.checkTunnel = [targets](std::optional<ProxyEndpoint> proxy) {
      return checkTunnel(targets, std::move(proxy));
    };
    service_ = std::make_unique<DesktopVlessService>(channel_, bridge_, Clock::system(),
                                                     "https://rules.test", std::move(ports));
    service_->tunnelPreference = false;
    service_->setOnLog([this](const QString& text, ConsoleTone tone) {
      lines_.push_back({text, tone});
    });
  }

  void TearDown() override {
    if (service_ && service_->state() != VpnConnectionState::disconnected) {
      auto stop = service_->disconnect();
      spinUntil([this] { return service_->state() == VpnConnectionState::disconnected; }, 8s);
    }
    service_.reset();
    if (module_) {
      module_->shutdownChannel();
      module_.reset();
    }
    trace_.stop();
    if (traceThread_.joinable()) {
      traceThread_.join();
    }
    unsetenv("FAKE_CORE_CRASH_AFTER_MS");
    unsetenv("FAKE_CORE_CRASH_CODE");
  }

  bool logged(const QString& prefix) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const auto& line) { return line.first.startsWith(prefix); });
  }

  std::string base_;
  channel::InProcessLink link_;
  std::unique_ptr<host::DesktopVlessModule> module_;
  DesktopChannel channel_{link_.second()};
  DesktopBridge bridge_{channel_};
  std::unique_ptr<DesktopVlessService> service_;
  httplib::Server trace_;
  int tracePort_ = 0;
  std::thread traceThread_;
  std::vector<std::pair<QString, ConsoleTone>> lines_;
  QCoro::Task<void> task_;
};

TEST_F(AppHostTest, ProxyModeComesUpPassesTheCheckCountsTrafficAndStops) {
  task_ = service_->connect(VpnServerInfo{.id = "de-fra-2"}, QString(kLink));
  ASSERT_TRUE(
      spinUntil([this] { return service_->state() != VpnConnectionState::connecting; }, 10s));
  ASSERT_EQ(service_->state(), VpnConnectionState::connected)
      << service_->errorMessageText().toStdString();
  EXPECT_TRUE(service_->isRealTunnel());
  EXPECT_TRUE(logged("system proxy: 127.0.0.1:20808"));

  ASSERT_TRUE(spinUntil([this] { return service_->exitText().has_value(); }, 10s));
  EXPECT_EQ(*service_->exitText(), "203.0.113.9 · NL");
  EXPECT_TRUE(logged("check: internet works · exit 203.0.113.9 · NL"));
  // The check's own request went through the core, so the totals move.
  EXPECT_TRUE(spinUntil([this] { return service_->stats().bytesDown > 0; }, 5s));
  EXPECT_GT(service_->stats().bytesUp, 0);

  task_ = service_->disconnect();
  ASSERT_TRUE(
      spinUntil([this] { return service_->state() == VpnConnectionState::disconnected; }, 8s));
  EXPECT_TRUE(portFree(20808)) << "the core still listens";
  EXPECT_EQ(service_->errorMessage(), std::nullopt);
}

TEST_F(AppHostTest, CoreThatDiesWhileConnectedBecomesTheErrorState) {
  setenv("FAKE_CORE_CRASH_AFTER_MS", "2500", 1);
  setenv("FAKE_CORE_CRASH_CODE", "3", 1);
  task_ = service_->connect(VpnServerInfo{.id = "de-fra-2"}, QString(kLink));
  ASSERT_TRUE(
      spinUntil([this] { return service_->state() == VpnConnectionState::connected; }, 10s));
  ASSERT_TRUE(spinUntil([this] { return service_->state() == VpnConnectionState::error; }, 10s));
  EXPECT_EQ(service_->errorMessage(),
            "The core exited (code 3). See the console on the home screen.");
  EXPECT_TRUE(logged("core: "));
  EXPECT_TRUE(std::any_of(lines_.begin(), lines_.end(), [](const auto& line) {
    return line.first.startsWith("core: ERROR ") && line.second == ConsoleTone::err;
  }));
  EXPECT_FALSE(service_->isRealTunnel());
}

}  // namespace
}  // namespace zanvi
