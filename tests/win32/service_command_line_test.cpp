// The service program's command line against the system's service control
// manager: exit codes, texts, and a whole install / stop / uninstall round
// from under Program Files.

#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "os/folders.h"
#include "os/message_pipe.h"
#include "os/service_query.h"
#include "win32/win_test_support.h"

namespace zanvi::service {
namespace {

using namespace std::chrono_literals;

const std::string kService = test::besideTest(ZANVI_TEST_SERVICE_PROGRAM);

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

TEST(ServiceCommandLine, InstallRunsTheServiceAndUninstallRemovesIt) {
  if (!test::runningUnderWine()) {
    GTEST_SKIP() << "installs a LocalSystem service: run only inside a disposable Wine prefix";
  }
  PWSTR known = nullptr;
  ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &known)));
  const std::filesystem::path programFiles = known;
  ::CoTaskMemFree(known);
  test::TempFolder folder(programFiles);
  const auto installed = folder.path() / "zanvivpn-service.exe";
  std::filesystem::copy_file(std::filesystem::path(os::win32::widen(kService)), installed);

  // Whatever happens below, the service does not outlive the test.
  struct Uninstall {
    std::string program;
    ~Uninstall() { test::runProgram(program, {"uninstall"}, 60000ms); }
  } uninstallAtEnd{test::utf8(installed)};

  auto install = test::runProgram(test::utf8(installed), {"install"}, 60000ms);
  // Right after Wine's session starts, its service manager holds its start-up
  // lock (StartService fails with 1055) or misses a new service's first
  // connection (1053) while it starts its own services.
  auto settling = [](const test::ProgramRun& run) {
    return run.exitCode == 5u && (run.errorOutput.find(": 1055") != std::string::npos ||
                                  run.errorOutput.find(": 1053") != std::string::npos);
  };
  for (int attempt = 0; attempt < 10 && settling(install); ++attempt) {
    ::Sleep(2000);
    install = test::runProgram(test::utf8(installed), {"install"}, 60000ms);
  }
  ASSERT_EQ(install.exitCode, 0u) << install.errorOutput;
  const os::ServiceInfo info = os::queryService("ZanviVPN");
  EXPECT_TRUE(info.installed);
  EXPECT_TRUE(os::samePath(info.programPath, test::utf8(installed))) << info.programPath;
  EXPECT_NE(info.pid, 0u);
  // The running service serves the pipe and refuses a caller that is not the host.
  auto pipe = os::PipeConnection::connect(os::tunnelPipeName());
  ASSERT_TRUE(pipe.has_value());
  ASSERT_TRUE(pipe->write("start", 5000ms));
  EXPECT_EQ(pipe->read(5000ms),
            "error\nforbidden: команды принимаются только от zanvivpn.exe из "
            "папки службы.");
  pipe->close();

  // The host program beside the service is obeyed: its "start" launches the
  // core beside the service, its "stop" ends it.
  const std::filesystem::path helper(os::win32::widen(test::besideTest(ZANVI_TEST_HELPER_PROGRAM)));
  std::filesystem::copy_file(helper, folder.path() / "zanvivpn.exe");
  std::filesystem::copy_file(helper, folder.path() / "sing-box.exe");
  const auto tunnel =
      test::runProgram(test::utf8(folder.path() / "zanvivpn.exe"), {"tunnel"}, 60000ms);
  const std::string coreLog =
      test::readFile(test::utf8(folder.path() / "service" / "sing-box.log"));

  // Installing again stops the running service first and starts it anew.
  const auto again = test::runProgram(test::utf8(installed), {"install"}, 90000ms);
  EXPECT_EQ(again.exitCode, 0u) << again.errorOutput;
  EXPECT_TRUE(test::processEnds(info.pid, 5000ms));

  EXPECT_EQ(test::runProgram(test::utf8(installed), {"stop"}, 60000ms).exitCode, 0u);
  EXPECT_EQ(os::queryService("ZanviVPN").pid, 0u);
  EXPECT_EQ(test::runProgram(test::utf8(installed), {"uninstall"}, 60000ms).exitCode, 0u);
  EXPECT_FALSE(os::queryService("ZanviVPN").installed);

  EXPECT_EQ(tunnel.exitCode, 0u);
  if (tunnel.errorOutput.rfind("error\nforbidden", 0) == 0 && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine cannot name the pipe client's process to the service, so the "
                    "service refuses every caller";
  }
  EXPECT_EQ(tunnel.errorOutput, "ok\nok\n");
  EXPECT_NE(coreLog.find("core out"), std::string::npos) << coreLog;
}

}  // namespace
}  // namespace zanvi::service
