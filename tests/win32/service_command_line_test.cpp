// The service program's command line against the system's service control
// manager: exit codes, texts, and a whole install / stop / uninstall round
// from under Program Files.

#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/desktop_vless/service_client.h"
#include "os/folders.h"
#include "os/message_pipe.h"
#include "os/service_query.h"
#include "win32/win_test_support.h"

namespace zanvi::service {
namespace {

using namespace std::chrono_literals;

const std::string kService = test::besideTest(ZANVI_TEST_SERVICE_PROGRAM);

// What the manager keeps about the service beyond its command line.
struct Registration {
  std::string description;
  std::optional<DWORD> resetPeriod;  // nullopt when the manager cannot report failure actions
  std::vector<std::pair<SC_ACTION_TYPE, DWORD>> actions;
};

Registration readRegistration() {
  Registration out;
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service =
      manager ? ::OpenServiceW(manager, L"ZanviVPN", SERVICE_QUERY_CONFIG) : nullptr;
  alignas(8) BYTE buffer[8192] = {};
  DWORD needed = 0;
  if (service &&
      ::QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, buffer, sizeof buffer, &needed)) {
    const auto* description = reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer);
    out.description =
        description->lpDescription ? os::win32::narrow(description->lpDescription) : "";
  }
  if (service && ::QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer,
                                        sizeof buffer, &needed)) {
    const auto* failure = reinterpret_cast<SERVICE_FAILURE_ACTIONSW*>(buffer);
    out.resetPeriod = failure->dwResetPeriod;
    for (DWORD i = 0; i < failure->cActions; ++i) {
      out.actions.emplace_back(failure->lpsaActions[i].Type, failure->lpsaActions[i].Delay);
    }
  }
  if (service) {
    ::CloseServiceHandle(service);
  }
  if (manager) {
    ::CloseServiceHandle(manager);
  }
  return out;
}

TEST(ServiceCommandLine, ExitCodesWithoutTouchingAService) {
  struct Case {
    std::vector<std::string> arguments;
    DWORD exitCode;
    std::string errorStart;
  };
  const Case cases[] = {
      {{}, 1, "zanvivpn-service: this is a Windows service. Use install / uninstall.\n"},
      {{"Install"}, 1, "usage: zanvivpn-service.exe [install|uninstall|stop]\n"},
      {{"install"}, 2, "zanvivpn-service: refusing to install from "},
  };
  for (const Case& c : cases) {
    const auto run = test::runProgram(kService, c.arguments, 30000ms);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(run.exitCode, c.exitCode) << shown;
    EXPECT_EQ(run.errorOutput.substr(0, c.errorStart.size()), c.errorStart) << shown;
  }
  // Nothing was installed by the refused install.
  EXPECT_FALSE(os::queryService("ZanviVPN").installed);
}

TEST(ServiceCommandLine, StopAndUninstallWithoutAServiceSucceed) {
  if (os::queryService("ZanviVPN").installed) {
    GTEST_SKIP() << "a ZanviVPN service is installed on this system; it is left alone";
  }
  EXPECT_EQ(test::runProgram(kService, {"stop"}, 30000ms).exitCode, 0u);
  EXPECT_EQ(test::runProgram(kService, {"uninstall"}, 30000ms).exitCode, 0u);
}

// "helper.install" runs the service program elevated with "install" and
// words its exit code: here it lies outside Program Files and refuses (2).
TEST(ServiceCommandLine, HelperInstallReportsTheServicesRefusal) {
  if (!test::runningUnderWine()) {
    GTEST_SKIP() << "would show the elevation prompt: run under Wine, which runs the program "
                    "without asking";
  }
  host::HostConfig config;
  config.appFolder = os::parentFolder(kService);
  const host::InstallOutcome refused = host::InstallHelper(config);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.cancelled);
  EXPECT_EQ(refused.message,
            "Служба ставится только вместе с Zanvi VPN из Program Files — установите "
            "приложение установщиком ZanviVPN-Setup.exe.");

  test::TempFolder empty;
  config.appFolder = test::utf8(empty.path());
  EXPECT_EQ(host::InstallHelper(config).message,
            "zanvivpn-service.exe не найден рядом с приложением — установите Zanvi VPN "
            "установщиком.");
}

// The service program copied under Program Files, installed for one test and
// removed again whatever the test found.
class InstalledService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::runningUnderWine()) {
      GTEST_SKIP() << "installs a LocalSystem service: run only inside a disposable Wine prefix";
    }
    PWSTR known = nullptr;
    ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &known)));
    const std::filesystem::path programFiles = known;
    ::CoTaskMemFree(known);
    folder_.emplace(programFiles);
    program_ = test::utf8(folder_->path() / "zanvivpn-service.exe");
    std::filesystem::copy_file(std::filesystem::path(os::win32::widen(kService)),
                               folder_->path() / "zanvivpn-service.exe");
    // The service keys the shipped TUN configuration beside it for each start.
    std::filesystem::copy_file(
        std::filesystem::path(os::win32::widen(test::besideTest("sing-box-tun.json"))),
        folder_->path() / "sing-box-tun.json");

    auto install = run("install");
    // Right after Wine's session starts, its service manager holds its
    // start-up lock (StartService fails with 1055) or misses a new service's
    // first connection (1053) while it starts its own services.
    auto settling = [](const test::ProgramRun& r) {
      return r.exitCode == 5u && (r.errorOutput.find(": 1055") != std::string::npos ||
                                  r.errorOutput.find(": 1053") != std::string::npos);
    };
    for (int attempt = 0; attempt < 10 && settling(install); ++attempt) {
      ::Sleep(2000);
      install = run("install");
    }
    ASSERT_EQ(install.exitCode, 0u) << install.errorOutput;
  }
  void TearDown() override {
    if (!program_.empty()) {
      run("uninstall");
    }
  }

  test::ProgramRun run(const std::string& command) {
    return test::runProgram(program_, {command}, 90000ms);
  }

  std::optional<test::TempFolder> folder_;
  std::string program_;
};

TEST_F(InstalledService, RunsServesTheHostAndStopsAndUninstalls) {
  const os::ServiceInfo info = os::queryService("ZanviVPN");
  EXPECT_TRUE(info.installed);
  EXPECT_TRUE(os::samePath(info.programPath, program_)) << info.programPath;
  EXPECT_NE(info.pid, 0u);
  // The running service serves the pipe and refuses a caller that is not the host.
  auto pipe = os::PipeConnection::connect(os::tunnelPipeName());
  ASSERT_TRUE(pipe.has_value());
  ASSERT_TRUE(pipe->write("start", 5000ms));
  EXPECT_EQ(pipe->read(5000ms),
            "error\nforbidden: команды принимаются только от zanvivpn.exe из папки службы.");
  pipe->close();

  // The host program beside the service is obeyed: its "start" launches the
  // core beside the service, its "stop" ends it.
  const std::filesystem::path helper(os::win32::widen(test::besideTest(ZANVI_TEST_HELPER_PROGRAM)));
  std::filesystem::copy_file(helper, folder_->path() / "zanvivpn.exe");
  std::filesystem::copy_file(helper, folder_->path() / "sing-box.exe");
  const auto tunnel =
      test::runProgram(test::utf8(folder_->path() / "zanvivpn.exe"), {"tunnel"}, 60000ms);
  EXPECT_EQ(tunnel.exitCode, 0u);
  EXPECT_EQ(tunnel.errorOutput, "ok\nok\n");
  const std::string coreLog =
      test::readFile(test::utf8(folder_->path() / "service" / "sing-box.log"));
  EXPECT_NE(coreLog.find("core out"), std::string::npos) << coreLog;

  // Installing again stops the running service first and starts it anew.
  const auto again = run("install");
  EXPECT_EQ(again.exitCode, 0u) << again.errorOutput;
  EXPECT_TRUE(test::processEnds(info.pid, 5000ms));

  EXPECT_EQ(run("stop").exitCode, 0u);
  EXPECT_EQ(os::queryService("ZanviVPN").pid, 0u);
  EXPECT_EQ(run("uninstall").exitCode, 0u);
  EXPECT_FALSE(os::queryService("ZanviVPN").installed);
}

TEST_F(InstalledService, CarriesItsDescriptionAndRestartsOnFailure) {
  const Registration registration = readRegistration();
  EXPECT_EQ(registration.description,
            "Режим «весь трафик через VPN» для Zanvi VPN без запроса прав администратора.");
  if (!registration.resetPeriod && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine's service manager does not report failure actions";
  }
  ASSERT_TRUE(registration.resetPeriod.has_value());
  EXPECT_EQ(*registration.resetPeriod, 86400u);
  const std::vector<std::pair<SC_ACTION_TYPE, DWORD>> restarts = {
      {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 30000}};
  EXPECT_EQ(registration.actions, restarts);
}

}  // namespace
}  // namespace zanvi::service
