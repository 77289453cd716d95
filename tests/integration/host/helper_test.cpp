// "helper.status" and "helper.install" against scripted systemctl and pkexec.

#include <chrono>
#include <filesystem>
#include <fstream>

#include "module_fixture.h"

namespace zanvi::host::testing {
namespace {

using channel::MethodReply;
using channel::Value;
using channel::ValueMap;
using zanvi::testing::TestHome;

// Only the three flags vary between cases; the version fields are fixed, so a key added to the
// host's answer has to be added here too.
Value status(bool installed, bool reachable, bool running) {
  return Value(ValueMap{{"installed", Value(installed)},
                        {"reachable", Value(reachable)},
                        {"running", Value(running)},
                        {"version", Value("service")},
                        {"bundledVersion", Value("service")},
                        {"outdated", Value(false)}});
}

using Helper = ModuleTest;

TEST_F(Helper, StatusFollowsTheServiceAndElevation) {
  struct Case {
    const char* name;
    std::string servicePath;  // empty: no service
    std::uint32_t pid;
    bool elevated;
    Value expected;
  };
  const std::string beside = config_.appFolder + "/zanvivpn-service";
  // Two rules decide the rows. A service counts only when its program lies in the app folder, so
  // the one in /old is not installed even with pid 4242. Elevation makes the host reachable only
  // when no service is found: a stopped service beside the app stays unreachable with elevation
  // on.
  const Case cases[] = {
      {"beside, running", beside, 4242, false, status(true, true, true)},
      {"beside, stopped", beside, 0, false, status(true, false, false)},
      {"beside, elevated: the service counts", beside, 0, true, status(true, false, false)},
      {"other folder", "/old/zanvivpn-service", 4242, false, status(false, false, false)},
      {"none, elevated", "", 0, true, status(true, true, false)},
      {"none", "", 0, false, status(false, false, false)},
  };
  // One module serves all the rows, so an answer remembered from the row before would fail the
  // next one.
  for (const auto& c : cases) {
    if (c.servicePath.empty()) {
      noService();
    } else {
      serviceAt(c.servicePath, c.pid);
    }
    elevated_ = c.elevated;
    EXPECT_EQ(call("helper.status"), MethodReply::success(c.expected)) << c.name;
  }
}

TEST_F(Helper, InstallOutcomes) {
  // SetUp puts only the core into the app folder, so this call has to come before the service file
  // is written below.
  EXPECT_EQ(call("helper.install"),
            MethodReply::error("helper_failed",
                               "zanvivpn-service не найден рядом с приложением — установите "
                               "Zanvi VPN установщиком."));
  std::ofstream(config_.appFolder + "/zanvivpn-service") << "#!/bin/sh\n";

  struct Case {
    int pkexecCode;
    MethodReply expected;
  };
  // pkexec itself ends with 126 when the user dismisses the prompt and with 127 when it could not
  // authorise or start the program. 7 stands for a code without a text of its own, which then
  // appears as a number in the message.
  const Case cases[] = {
      {126, MethodReply::error("helper_failed", "cancelled")},
      {127, MethodReply::error("helper_failed", "Не удалось запустить установку службы.")},
      // The refusal names the Linux install folder, never Windows files.
      {2, MethodReply::error("helper_failed",
                             "Служба ставится только вместе с Zanvi VPN из /opt/zanvivpn (или "
                             "другой папки root в /opt или /usr) — установите приложение "
                             "пакетом zanvivpn.")},
      {7, MethodReply::error("helper_failed", "Установка службы завершилась с кодом 7.")},
  };
  for (const auto& c : cases) {
    TestHome::instance().script("pkexec", "", c.pkexecCode);
    EXPECT_EQ(call("helper.install"), c.expected) << c.pkexecCode;
  }

  // Installed: the answer is the fresh status.
  TestHome::instance().script("pkexec", "", 0);
  // The scripted pkexec installs nothing, so systemctl has to report the service before the call.
  // Pid 99 makes it a running one, hence three times true.
  serviceAt(config_.appFolder + "/zanvivpn-service", 99);
  EXPECT_EQ(call("helper.install"), MethodReply::success(status(true, true, true)));
}

// The Windows "still running" exit code must not reach the user as a code.
TEST_F(Helper, InstallThatDoesNotEndByItselfSaysWhy) {
  std::ofstream(config_.appFolder + "/zanvivpn-service") << "#!/bin/sh\n";
  // The module was built with the 5000 ms limit from SetUp, so it is built again with the shorter
  // one. The old module goes first, so that two of them do not share one end of the link.
  module_.reset();
  config_.installLimit = std::chrono::milliseconds{1000};
  module_ = RegisterDesktopVless(link_->first(), ui_, config_);

  struct Case {
    const char* pkexecBody;
    const char* message;
  };
  // The sleep outlasts the 1000 ms limit, which the message gives as 1 second; exec makes the
  // sleep the started process itself instead of a child of the shell. In the second row the shell
  // kills itself, so there is a signal to report and no exit code.
  const Case cases[] = {
      {"exec sleep 60", "Установка службы не завершилась за 1 с."},
      {"kill -KILL $$", "Установка службы прервана сигналом SIGKILL."},
  };
  for (const auto& c : cases) {
    TestHome::instance().shellScript("pkexec", c.pkexecBody);
    // Field by field, so that a wrong text reads as text.
    const MethodReply reply = call("helper.install");
    EXPECT_EQ(reply.kind, MethodReply::Kind::error) << c.pkexecBody;
    EXPECT_EQ(reply.code, "helper_failed") << c.pkexecBody;
    EXPECT_EQ(reply.message.value_or(""), c.message) << c.pkexecBody;
  }
}

}  // namespace
}  // namespace zanvi::host::testing
