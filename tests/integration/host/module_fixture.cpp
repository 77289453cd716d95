/*
 * Gives each test a host module of its own and the means to talk to it. SetUp fills the
 * configuration and joins the app's channel and the module through the two ends of one in-process
 * link. Calls go out through the app's end and their replies land in slots while the UI loop runs;
 * what the host sends back is kept as events stamped with the current tick. The service's state
 * comes from a scripted systemctl. The configuration must be complete before the module is
 * registered, and the module goes first in teardown.
 */
#include "module_fixture.h"

#include <filesystem>

#include "channel/desktop_vless_protocol.h"
#include "os/system_proxy.h"
#include "unit/host/loopback.h"

namespace zanvi::host::testing {

using channel::Value;
using zanvi::testing::freePort;
using zanvi::testing::TestHome;

void ModuleTest::SetUp() {
  static int counter = 0;
  base_ = TestHome::instance().root() + "/case" + std::to_string(++counter);
  std::filesystem::create_directories(base_ + "/app");
  std::filesystem::create_directories(base_ + "/data");
  // A link, so that a test can remove or replace the core without touching the shared program.
  std::filesystem::create_symlink(FAKE_CORE_PATH, base_ + "/app/zanvivpn-core");
  mixedPort_ = freePort();
  controlPort_ = freePort();

  config_.dataFolder = base_ + "/data";
  config_.appFolder = base_ + "/app";
  config_.hostProgramPath = base_ + "/app/zanvivpn";
  config_.pipeName = base_ + "/tun.sock";
  config_.serviceName = "zanvivpn-test";
  config_.mixedPort = mixedPort_;
  config_.controlPort = controlPort_;
  config_.pipeOpenAttempts = 2;
  config_.serviceAnswerLimit = std::chrono::milliseconds{600};
  // Still below the 8000 ms that call() waits by default, so an install that runs into this limit
  // is answered in time.
  config_.installLimit = std::chrono::milliseconds{5000};
  // Reads the member at the moment of asking, so a test can change elevated_ after the module is
  // built.
  config_.isElevated = [this] { return elevated_; };
  noService();

  ui_ = std::make_shared<CountingUiLoop>();
  link_ = std::make_unique<channel::InProcessLink>();
  app_ = std::make_unique<channel::MethodChannel>(
      link_->second(), std::string(channel::desktop_vless::kChannelName));
  // Set before the module exists, so that its first event already finds a handler.
  app_->setMethodCallHandler(
      [this](channel::MethodCall call, std::unique_ptr<channel::MethodResult>) {
        events_.push_back({call.method, call.arguments, ui_->ticks});
      });
  module_ = RegisterDesktopVless(link_->first(), ui_, config_);
}

void ModuleTest::TearDown() {
  module_.reset();
  // A test may end while connected; the proxy setting must not reach the next one.
  os::disableSystemProxy(config_.proxyServer(), config_.proxyRecordPath());
  TestHome::instance().removeScript("systemctl");
  TestHome::instance().removeScript("pkexec");
}

std::shared_ptr<std::optional<channel::MethodReply>> ModuleTest::send(const std::string& method,
                                                                      Value args) {
  // The callback shares ownership of the slot, so a reply that comes after the caller has let go
  // of it still has a place to land.
  auto slot = std::make_shared<std::optional<channel::MethodReply>>();
  app_->invokeMethod(method, std::move(args),
                     [slot](const channel::MethodReply& reply) { *slot = reply; });
  return slot;
}

channel::MethodReply ModuleTest::call(const std::string& method, Value args,
                                      std::chrono::milliseconds limit) {
  auto slot = send(method, std::move(args));
  EXPECT_TRUE(runUntil([&] { return slot->has_value(); }, limit)) << method << " unanswered";
  // A missed limit does not end the test; the substitute error makes the caller's comparison fail
  // without reading an empty slot.
  return slot->value_or(channel::MethodReply::error("test", "no reply"));
}

bool ModuleTest::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return ui_->runUntil(done, limit);
}

std::string ModuleTest::coreConfig() const {
  return R"({"log":{"level":"info"},"inbounds":[{"type":"mixed","tag":"mixed-in",)"
         R"("listen":"127.0.0.1","listen_port":)" +
         std::to_string(mixedPort_) + R"(},{"type":"shadowsocks","tag":"tunnel-in","password":")" +
         kTunnelKey +
         R"("}],"outbounds":[{"type":"direct","tag":"direct"}],)"
         R"("experimental":{"clash_api":{"external_controller":"127.0.0.1:)" +
         std::to_string(controlPort_) + R"(","secret":"fixture-secret"}}})";
}

Value ModuleTest::connectArgs(bool tunnel) const {
  return Value(channel::ValueMap{
      {"config", Value(coreConfig())}, {"tunnel", Value(tunnel)}, {"killSwitch", Value(false)}});
}

std::vector<std::string> ModuleTest::logLines() const {
  std::vector<std::string> lines;
  for (const auto& e : events_) {
    if (e.name == "log") {
      lines.push_back(*e.argument.as<std::string>());
    }
  }
  return lines;
}

bool ModuleTest::proxyOn() const {
  os::SystemProxyState state;
  // A failed read counts as off.
  return os::readSystemProxy(state) == os::ProxyOutcome::ok && state.enabled;
}

void ModuleTest::serviceAt(const std::string& programPath, std::uint32_t pid) const {
  // Pid 4242 gives MainPID=4242 and "active", pid 0 gives "inactive"; LoadState stays "loaded" in
  // both, as a stopped service is still installed.
  TestHome::instance().script("systemctl",
                              "LoadState=loaded\nExecStart={ path=" + programPath +
                                  " ; argv[]=" + programPath +
                                  " ; ignore_errors=no }\nMainPID=" + std::to_string(pid) +
                                  "\nActiveState=" + (pid != 0 ? "active" : "inactive") + "\n",
                              0);
}

void ModuleTest::noService() const {
  TestHome::instance().script("systemctl", "LoadState=not-found\nMainPID=0\n", 0);
}

}  // namespace zanvi::host::testing
