#pragma once

// One channel module per test, wired to an "app" end through an in-process
// link, with its own folders, free ports and service socket path.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "channel/method_channel.h"
#include "host/desktop_vless/desktop_vless.h"
#include "unit/host/test_home.h"

namespace zanvi::host::testing {

// The hop key of the fixture's configuration, which the host hands the service with "start".
inline const std::string kTunnelKey = "q83vEjRWeJq83vEjRWeJqw==";

// Counts health ticks so that events can be grouped by the tick that sent them.
class CountingUiLoop : public PlainUiLoop {
 public:
  void startRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick) override {
    PlainUiLoop::startRepeatingTimer(period, [this, tick] {
      ++ticks;
      tick();
    });
  }
  int ticks = 0;
};

struct Event {
  std::string name;
  channel::Value argument;
  int tick = 0;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends a call and runs the UI loop until it is answered.
  channel::MethodReply call(const std::string& method, channel::Value args = {},
                            std::chrono::milliseconds limit = std::chrono::milliseconds{8000});
  // Sends a call; the reply lands in the returned slot when the loop runs.
  std::shared_ptr<std::optional<channel::MethodReply>> send(const std::string& method,
                                                            channel::Value args = {});
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  channel::Value connectArgs(bool tunnel = false) const;
  std::string coreConfig() const;
  std::vector<std::string> logLines() const;
  bool proxyOn() const;
  // systemctl reports the service at `programPath` with `pid` (0 = stopped).
  void serviceAt(const std::string& programPath, std::uint32_t pid) const;
  void noService() const;

  std::string base_;
  HostConfig config_;
  int mixedPort_ = 0;
  int controlPort_ = 0;
  bool elevated_ = false;
  std::shared_ptr<CountingUiLoop> ui_;
  std::vector<Event> events_;
  std::unique_ptr<channel::InProcessLink> link_;
  std::unique_ptr<channel::MethodChannel> app_;
  std::unique_ptr<DesktopVlessModule> module_;
};

}  // namespace zanvi::host::testing
