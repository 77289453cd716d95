// Two figures of the connected app and host, measured on the whole process:
//  - ConnectedIdleCpu: CPU time of the process (app, host module and all their
//    threads) per second of wall time while connected and idle — the 1 s tick,
//    the stats poll and the host's health tick. Target: at most 0.5 % of a core.
//  - ConnectAppOverhead: from connect() to "connected" in proxy mode, minus the
//    host's own answer time to "connect" (from the moment the call leaves the app
//    until its reply bytes come back). Target: at most 30 ms.
// The stand-in core runs as a child and is not counted.

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <chrono>

#include "integration/app/app_host_rig.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

const auto& kHome = testing::TestHome::instance();

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Records when the app's "connect" call leaves and when its reply arrives.
class TimingMessenger final : public channel::BinaryMessenger {
 public:
  explicit TimingMessenger(channel::BinaryMessenger& inner) : inner_(inner) {}
  void send(const std::string& name, const channel::Bytes& message,
            channel::BinaryReply reply) override {
    const auto call = channel::decodeMethodCall(message);
    const auto* decoded = std::get_if<channel::MethodCall>(&call);
    if (decoded == nullptr || decoded->method != "connect" || !reply) {
      inner_.send(name, message, std::move(reply));
      return;
    }
    sent = Steady::now();
    inner_.send(name, message, [this, reply = std::move(reply)](const channel::Bytes& bytes) {
      answered = Steady::now();
      reply(bytes);
    });
  }
  void setMessageHandler(const std::string& name, channel::BinaryHandler handler) override {
    inner_.setMessageHandler(name, std::move(handler));
  }
  Steady::time_point sent;
  Steady::time_point answered;

 private:
  channel::BinaryMessenger& inner_;
};

bool connectAndSettle(testing::AppHostRig& rig) {
  rig.pending = rig.service->connect(testing::rigRequest());
  return testing::spinUntil([&] { return rig.service->state() == VpnConnectionState::connected; },
                            10s);
}

void disconnect(testing::AppHostRig& rig) {
  rig.pending = rig.service->disconnect();
  testing::spinUntil([&] { return rig.service->state() == VpnConnectionState::disconnected; }, 10s);
}

void ConnectedIdleCpu(benchmark::State& state) {
  if (!testing::corePortsFree()) {
    state.SkipWithError("ports 20808/20806 are taken");
    return;
  }
  testing::AppHostRig rig;
  if (!connectAndSettle(rig) ||
      !testing::waitForService(
          *rig.service, [&] { return rig.service->exitText().has_value(); }, 10s)) {
    state.SkipWithError("could not connect");
    return;
  }
  testing::spinFor(2s);  // let the check and first polls settle
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpu0 = processCpuSeconds();
    const auto t0 = Steady::now();
    testing::spinFor(20s);
    cpu += processCpuSeconds() - cpu0;
    wall += std::chrono::duration<double>(Steady::now() - t0).count();
  }
  state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
  state.counters["bytes_down_seen"] = double(rig.service->stats().bytesDown);
  disconnect(rig);
}
BENCHMARK(ConnectedIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void ConnectAppOverhead(benchmark::State& state) {
  if (!testing::corePortsFree()) {
    state.SkipWithError("ports 20808/20806 are taken");
    return;
  }
  TimingMessenger* timing = nullptr;
  testing::AppHostRig rig([&timing](channel::BinaryMessenger& inner) -> channel::BinaryMessenger& {
    static std::unique_ptr<TimingMessenger> keep;
    keep = std::make_unique<TimingMessenger>(inner);
    timing = keep.get();
    return *keep;
  });
  double worstMs = 0;
  double totalMs = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = Steady::now();
    if (!connectAndSettle(rig)) {
      state.SkipWithError("could not connect");
      return;
    }
    const auto connected = Steady::now();
    const double total = std::chrono::duration<double, std::milli>(connected - start).count();
    const double host =
        std::chrono::duration<double, std::milli>(timing->answered - timing->sent).count();
    const double app = total - host;
    state.SetIterationTime(app / 1000.0);
    worstMs = std::max(worstMs, app);
    totalMs += app;
    ++runs;
    state.PauseTiming();
    testing::spinFor(300ms);
    disconnect(rig);
    state.ResumeTiming();
  }
  state.counters["app_overhead_ms_mean"] = totalMs / runs;
  state.counters["app_overhead_ms_worst"] = worstMs;
}
BENCHMARK(ConnectAppOverhead)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zanvi

BENCHMARK_MAIN();
