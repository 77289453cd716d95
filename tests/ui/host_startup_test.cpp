// The host program's start-up modes and its shutdown: the windowless proxy repair with and
// without a running instance, and every core and the proxy stopped on the ways out.

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/clock.h"
#include "app/core/vpn/vpn_service.h"
#include "host/desktop_vless/host_config.h"
#include "host/desktop_vless/system_proxy.h"
#include "host/window/host_session.h"
#include "host/window/startup.h"
#include "os/instance_lock.h"
#include "os/linux/gsettings.h"
#include "os/run_once.h"
#include "os/system_proxy.h"
#include "unit/host/test_home.h"

namespace zanvi {
namespace {

using testing::TestHome;

host::HostConfig testConfig() {
  host::HostConfig config = host::HostConfig::production();
  config.dataFolder = TestHome::instance().root() + "/data";
  return config;
}

// Runs the host program with the test home and no display at all: a mode that tried to open
// a window would fail with the "no display" complaint instead of exiting 0.
int runHost(const QStringList& arguments, QString* errors = nullptr) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.remove(QString::fromLatin1(name));
  }
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(ZANVI_HOST_PROGRAM), arguments);
  EXPECT_TRUE(process.waitForFinished(20000));
  if (errors != nullptr) {
    *errors = QString::fromUtf8(process.readAllStandardError());
  }
  return process.exitCode();
}

// Read from the backend's file, which the host program's runs write: the mode in force, the
// schema's default "'none'" when the user has none of their own.
std::string proxyKey(const std::string& key, const std::string& fallback) {
  const std::string keyfile = testing::readFile(TestHome::instance().keyfile());
  const auto at = keyfile.find("\n" + key + "=");
  const auto from = at + key.size() + 2;
  return at == std::string::npos ? fallback : keyfile.substr(from, keyfile.find('\n', from) - from);
}

std::string proxyMode() {
  return proxyKey("mode", "'none'");
}

// A crashed run's proxy, with what that run found before it (kept where the programs started
// here look for it: the production data folder of the test home).
void leaveStaleProxy() {
  const host::HostConfig config = host::HostConfig::production();
  host::TunnelState crashed;
  ASSERT_EQ(host::SetSystemProxy(config, crashed, true), os::ProxyOutcome::ok);
  ASSERT_TRUE(os::runOnceExists(os::kClearProxyRunOnceEntry));
  ASSERT_EQ(proxyMode(), "'manual'");
}

void setProxyMode(const std::string& mode, const std::string& pacAddress) {
  os::gsettings::Settings proxy("org.gnome.system.proxy");
  ASSERT_TRUE(proxy.setString("mode", mode));
  ASSERT_TRUE(proxy.setString("autoconfig-url", pacAddress));
  os::gsettings::sync();
}

TEST(HostStartup, ClearStaleProxyModeRepairsWhenNoHostRuns) {
  leaveStaleProxy();
  QString errors;
  EXPECT_EQ(runHost({QStringLiteral("--clear-stale-proxy")}, &errors), 0) << errors.toStdString();
  EXPECT_TRUE(errors.isEmpty()) << "no window, no complaint: " << errors.toStdString();
  EXPECT_EQ(proxyMode(), "'none'");
  EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry));
}

TEST(HostStartup, ClearStaleProxyModeLeavesARunningHostsProxyAlone) {
  leaveStaleProxy();
  auto running = os::InstanceLock::acquire(host::kInstanceLockName);
  ASSERT_TRUE(running.has_value());
  QString errors;
  // The switch counts inside another argument too.
  EXPECT_EQ(runHost({QStringLiteral("x--clear-stale-proxyx")}, &errors), 0) << errors.toStdString();
  EXPECT_EQ(proxyMode(), "'manual'");
  running.reset();
  EXPECT_EQ(runHost({QStringLiteral("--clear-stale-proxy")}), 0);
  EXPECT_EQ(proxyMode(), "'none'");
}

// A start that cannot open a window still repairs first: the proxy goes back to the automatic
// configuration the crashed run found, and the logon cleanup is gone.
TEST(HostStartup, WithoutADisplayTheStaleProxyIsRepairedThenTheProgramFails) {
  setProxyMode("auto", "http://wpad.example/proxy.pac");
  leaveStaleProxy();
  QString errors;
  EXPECT_EQ(runHost({}, &errors), 1);
  EXPECT_TRUE(errors.contains(QStringLiteral("no graphical display"))) << errors.toStdString();
  EXPECT_EQ(proxyMode(), "'auto'");
  EXPECT_EQ(proxyKey("autoconfig-url", ""), "'http://wpad.example/proxy.pac'");
  EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry));
}

// A windowed start repairs too, once its window is up: the proxy is switched off while the
// program runs, and the logon cleanup is gone.
TEST(HostStartup, AWindowedStartRepairsTheStaleProxy) {
  leaveStaleProxy();
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  host.setProcessEnvironment(env);
  // In a network of its own: the program asks its backend for the server list after its
  // first frame, and no packet of a test may leave the machine.
  const QStringList isolated =
      geteuid() == 0 ? QStringList{QStringLiteral("-n")} : QStringList{QStringLiteral("-rn")};
  host.start(QStringLiteral("unshare"), isolated + QStringList{QStringLiteral(ZANVI_HOST_PROGRAM)});
  ASSERT_TRUE(host.waitForStarted(5000));
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return proxyMode() == "'none'" && !os::runOnceExists(os::kClearProxyRunOnceEntry); },
      15000));
  EXPECT_EQ(host.state(), QProcess::Running)
      << "repaired by the running program, not on its way out";
  host.terminate();
  EXPECT_TRUE(host.waitForFinished(10000));
}

// The stand-in core started for this test, found by its configuration path.
bool coreRunning(const std::string& configPath) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string cmdline = testing::readFile(entry.path().string() + "/cmdline");
    if (cmdline.find(configPath) != std::string::npos &&
        cmdline.find("zanvivpn-core") != std::string::npos) {
      const std::string stat = testing::readFile(entry.path().string() + "/stat");
      const auto close = stat.rfind(')');
      if (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z') {
        return true;
      }
    }
  }
  return false;
}

enum class WayOut { windowClosed, sigterm, sighup };

class HostShutdown : public ::testing::TestWithParam<WayOut> {};

TEST_P(HostShutdown, StopsTheCoreAndTheProxy) {
  const std::string appFolder = TestHome::instance().root() + "/app";
  std::filesystem::create_directories(appFolder);
  std::filesystem::remove(appFolder + "/zanvivpn-core");
  std::filesystem::create_symlink(ZANVI_FAKE_CORE, appFolder + "/zanvivpn-core");

  host::HostConfig config = testConfig();
  config.appFolder = appFolder;
  // The ports stay the production ones: the app writes them into the core's configuration.
  config.proxyCoreStartWait = std::chrono::milliseconds(300);
  ManualClock clock;  // never moved: the tunnel check does not run
  host::HostSession session(
      config,
      AppRoot::Options::isolatedIn(QString::fromStdString(TestHome::instance().root()), &clock));
  ASSERT_TRUE(QCoro::waitFor(session.start()));
  VpnService& vpn = session.root().vpn();
  VpnServerInfo key;
  key.id = QStringLiteral("custom-test");
  key.country = QStringLiteral("127.0.0.1:443");
  key.countryCode = QStringLiteral("VL");
  key.city = QStringLiteral("test key");
  key.link = QStringLiteral(
      "vless://0b0a5c1e-5e5e-4a4a-9c9c-2f2f2f2f2f2f@127.0.0.1:443?security=none&type=tcp#test");
  [[maybe_unused]] auto connecting =
      vpn.connect(ConnectRequest{.server = key, .link = key.link, .tunnelPreference = false});
  ASSERT_TRUE(QTest::qWaitFor([&] { return vpn.state() == VpnConnectionState::connected; }, 15000))
      << vpn.errorMessageText().toStdString();
  ASSERT_TRUE(coreRunning(config.configPath()));
  ASSERT_EQ(proxyMode(), "'manual'");

  switch (GetParam()) {
    case WayOut::windowClosed:
      session.root().window()->close();
      break;
    case WayOut::sigterm:
      std::raise(SIGTERM);
      break;
    case WayOut::sighup:
      std::raise(SIGHUP);
      break;
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return !coreRunning(config.configPath()); }, 10000));
  EXPECT_EQ(proxyMode(), "'none'");
}

std::string wayOutName(const ::testing::TestParamInfo<WayOut>& info) {
  switch (info.param) {
    case WayOut::windowClosed:
      return "WindowClosed";
    case WayOut::sigterm:
      return "Sigterm";
    case WayOut::sighup:
      break;
  }
  return "Sighup";
}

INSTANTIATE_TEST_SUITE_P(WaysOut, HostShutdown,
                         ::testing::Values(WayOut::windowClosed, WayOut::sigterm, WayOut::sighup),
                         wayOutName);

}  // namespace
}  // namespace zanvi

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Quitting must not end the test run: the ways out only ask the loop to quit.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
