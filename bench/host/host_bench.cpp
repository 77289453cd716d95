// Channel round trips of the host module with the stand-in core: "connect"
// (proxy mode, including the 1000 ms survival wait), "disconnect", "stats",
// and one PumpCoreLog of 64 KB of new log.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "channel/desktop_vless_protocol.h"
#include "channel/method_channel.h"
#include "host/desktop_vless/core_log_pump.h"
#include "host/desktop_vless/desktop_vless.h"
#include "unit/host/test_home.h"

namespace zanvi::host {
namespace {

using channel::Value;
using Clock = std::chrono::steady_clock;

// Puts both ends of the channel in one process: app_ calls from one side of link_, module_ answers
// on the other, and timed() runs ui_ until the reply is in. Members are destroyed in reverse
// order, so module_ and app_ go before the link_ they were built on.
class Rig {
 public:
  Rig() {
    base_ = zanvi::testing::TestHome::instance().root() + "/bench";
    std::filesystem::create_directories(base_ + "/app");
    std::filesystem::create_directories(base_ + "/data");
    // Every Rig uses the same folder, and create_symlink throws if the name already exists.
    // Removing a name that is absent is no error, so the first run passes too.
    std::filesystem::remove(base_ + "/app/zanvivpn-core");
    std::filesystem::create_symlink(FAKE_CORE_PATH, base_ + "/app/zanvivpn-core");
    HostConfig config;
    config.dataFolder = base_ + "/data";
    config.appFolder = base_ + "/app";
    config.hostProgramPath = base_ + "/app/zanvivpn";
    config.pipeName = base_ + "/tun.sock";
    config.serviceName = "zanvivpn-bench";
    // These two ports are written again as text in coreConfig_ below, so change them in both
    // places.
    config.mixedPort = 39808;
    config.controlPort = 39806;
    coreConfig_ =
        R"({"inbounds":[{"type":"mixed","tag":"mixed-in","listen":"127.0.0.1","listen_port":39808}],)"
        R"("experimental":{"clash_api":{"external_controller":"127.0.0.1:39806"}}})";
    ui_ = std::make_shared<PlainUiLoop>();
    app_ = std::make_unique<channel::MethodChannel>(
        link_.second(), std::string(channel::desktop_vless::kChannelName));
    app_->setMethodCallHandler([](channel::MethodCall, std::unique_ptr<channel::MethodResult>) {});
    module_ = std::make_unique<DesktopVlessModule>(link_.first(), ui_, config);
  }

  // Seconds from the call to its reply.
  double timed(const std::string& method, Value args = {}) {
    bool done = false;
    auto start = Clock::now();
    app_->invokeMethod(method, std::move(args), [&](const channel::MethodReply&) { done = true; });
    // Any reply sets done, whatever it contains, and the wait is limited to 10 000 ms.
    ui_->runUntil([&] { return done; }, std::chrono::milliseconds{10000});
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  Value connectArgs() const { return Value(channel::ValueMap{{"config", Value(coreConfig_)}}); }

 private:
  std::string base_;
  std::string coreConfig_;
  std::shared_ptr<PlainUiLoop> ui_;
  channel::InProcessLink link_;
  std::unique_ptr<channel::MethodChannel> app_;
  std::unique_ptr<DesktopVlessModule> module_;
};

void BM_Connect(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    state.SetIterationTime(rig.timed("connect", rig.connectArgs()));
    // Left out of the iteration time, but needed so that the next connect starts from a
    // disconnected host.
    rig.timed("disconnect");
  }
}
BENCHMARK(BM_Connect)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Disconnect(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.timed("connect", rig.connectArgs());
    state.SetIterationTime(rig.timed("disconnect"));
  }
}
BENCHMARK(BM_Disconnect)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Stats(benchmark::State& state) {
  Rig rig;
  // A single connection serves all the iterations, so neither connecting nor disconnecting enters
  // the figures.
  rig.timed("connect", rig.connectArgs());
  for (auto _ : state) {
    state.SetIterationTime(rig.timed("stats"));
  }
  rig.timed("disconnect");
}
BENCHMARK(BM_Stats)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PumpCoreLog64K(benchmark::State& state) {
  std::string path = zanvi::testing::TestHome::instance().root() + "/bench-core.log";
  std::string chunk;
  while (chunk.size() < 65536) {
    chunk += "+0000 2026-01-31 12:00:00 INFO [1234 0ms] inbound/mixed[mixed-in]: connection\n";
  }
  // A line is 78 bytes, so the loop stops at 841 lines, 65 598 bytes. The cut to 65 536 leaves 16
  // bytes of the last line, and the final byte becomes a newline so that this piece still ends as
  // a line.
  chunk.resize(65536);
  chunk.back() = '\n';
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The temporary stream closes at the end of this statement, so the whole chunk is written out
    // before the pump reads the file. The new pump below carries nothing over from the previous
    // iteration.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << chunk;
    CoreLogPump pump;
    state.ResumeTiming();
    pump.pump(path, [&](std::string) { ++lines; });
  }
  benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_PumpCoreLog64K)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zanvi::host

BENCHMARK_MAIN();
