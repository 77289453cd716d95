// The service program's command line, run without systemd.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/service/service_fixture.h"

namespace zanvi::test {
namespace {

using namespace std::chrono_literals;

// The code is optional, so a run that yields no exit code cannot compare equal to an expected
// number.
struct Outcome {
  std::optional<int> code;
  std::string output;
};

Outcome runService(const std::string& program, const std::vector<std::string>& arguments) {
  // systemd sets INVOCATION_ID for the units it starts. Blanking it keeps a test run that itself
  // lives in a unit from looking like a service start.
  PipedProcess process(program, arguments, {{"INVOCATION_ID", ""}});
  process.closeInput();
  Outcome run;
  // Output is read to its end before waiting for the exit, so the program cannot hang on a full
  // pipe.
  run.output = process.readRest(10s);
  run.code = process.waitExit(10s);
  return run;
}

// "Install" shows that case matters, and the empty argument that it differs from giving none.
TEST(ServiceCommandLine, ArgumentsOtherThanTheThreeGiveTheUsage) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"Install"}, {"--help"}, {"run"}, {""}}) {
    const Outcome run = runService(builtService(), arguments);
    EXPECT_EQ(run.code, 1) << arguments[0];
    EXPECT_EQ(run.output, "usage: zanvivpn-service [install|uninstall|stop]\n") << arguments[0];
  }
}

TEST(ServiceCommandLine, WithoutArgumentsOutsideSystemdItSaysWhatItIs) {
  const Outcome run = runService(builtService(), {});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.output, "zanvivpn-service: this is a systemd service. Use install / uninstall.\n");
}

TEST(ServiceCommandLine, InstallFromAUserWritableFolderIsRefusedWithoutTouchingSystemd) {
  ServiceInstallation installation;
  const std::string program = (installation.folder() / "zanvivpn-service").string();
  // The machine may already have the unit installed, so the test compares before and after instead
  // of expecting it to be absent.
  const bool unitBefore = std::filesystem::exists("/etc/systemd/system/zanvivpn.service");
  const Outcome run = runService(program, {"install", "ignored"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.output, "zanvivpn-service: refusing to install from " +
                            std::filesystem::canonical(program).string() +
                            " - the service runs as root and must live under /opt or /usr.\n");
  EXPECT_EQ(std::filesystem::exists("/etc/systemd/system/zanvivpn.service"), unitBefore);
}

}  // namespace
}  // namespace zanvi::test
