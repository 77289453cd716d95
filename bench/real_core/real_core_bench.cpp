// The real core in figures, inside the real-core tests' rig (the server side is the real core
// as well, on the rig's veth pair):
//  - BM_ConnectToProtected: from the app's connect request to "connected" and to the check's
//    exit ("protected"), proxy mode, medians of 7; beside the fixed waits on that path (the
//    host's 1 s survival wait for the core and the 800 ms before the check).
//  - BM_TunnelCost: one 64 MB download's throughput and the latency of a request on a fresh
//    connection (the trace page), through the engine's configuration, through a minimal
//    hand-written one and direct, taken in turns (5 rounds, 40 requests each), as medians and
//    ratios. Targets: engine / minimal throughput at least 0.95, and at most 1 ms more per request.
// Pin it to one core: taskset -c 0 build/ci/bin/real_core_bench

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app/features/servers/custom_server_entry.h"
#include "engine/key_parser.h"
#include "engine/singbox_config_builder.h"
#include "integration/app/app_host_rig.h"
#include "integration/real_core/real_core.h"
#include "integration/real_core/rig.h"

namespace zanvi::realcore {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

const auto& kHome = testing::TestHome::instance();
Rig* gRig = nullptr;

constexpr int kMinimalPort = 20818;
constexpr std::size_t kDownloadBytes = 64u << 20;
constexpr double kFixedWaitsMs = 1000 + 800;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

const ProtocolCase& benchRow() {
  for (const ProtocolCase& row : gRig->cases()) {
    if (row.name == "vless_tcp_tls") {
      return row;
    }
  }
  std::abort();
}

bool listening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  close(fd);
  return ok;
}

void BM_ConnectToProtected(benchmark::State& state) {
  std::vector<double> connected;
  std::vector<double> protectedMs;
  const ProtocolCase& row = benchRow();
  const QString link = QString::fromStdString(row.link);
  const VpnServerInfo server = customServerEntry(CustomKey{customKeyId(link), QString(), link, {}},
                                                 KeyParser::parse(row.link));
  for (auto _ : state) {
    testing::AppHostRig app(testing::AppHostSetup{
        corePath(), QString::fromStdString(gRig->traceOrigin()), TunnelCheckTargets{}.limit, {}});
    for (int i = 0; i < 7; ++i) {
      const auto start = Steady::now();
      app.pending = app.service->connect(
          ConnectRequest{.server = server, .link = link, .tunnelPreference = false});
      testing::spinUntil([&] { return app.service->state() == VpnConnectionState::connected; },
                         15s);
      connected.push_back(msSince(start));
      if (!testing::spinUntil([&] { return app.service->exitText().has_value(); }, 20s)) {
        state.SkipWithError("the check found no exit");
        return;
      }
      protectedMs.push_back(msSince(start));
      app.pending = app.service->disconnect();
      testing::spinUntil([&] { return app.service->state() == VpnConnectionState::disconnected; },
                         10s);
    }
  }
  state.counters["connected_ms"] = median(connected);
  state.counters["protected_ms"] = median(protectedMs);
  state.counters["fixed_waits_ms"] = kFixedWaitsMs;
  state.counters["beyond_waits_ms"] = median(protectedMs) - kFixedWaitsMs;
}
BENCHMARK(BM_ConnectToProtected)->Unit(benchmark::kMillisecond)->Iterations(1);

// A core of the client side running `config` until the object goes.
struct ClientCore {
  ClientCore(const std::string& name, const std::string& config, int port) {
    const std::string file = gRig->folder() + "/" + name + ".json";
    std::ofstream(file) << config;
    child = std::make_unique<Child>(
        std::vector<std::string>{corePath(), "run", "-c", file, "-D", gRig->folder()},
        gRig->folder() + "/" + name + ".log");
    for (int i = 0; i < 250 && !listening(port); ++i) {
      std::this_thread::sleep_for(20ms);
    }
    up = listening(port);
  }
  std::unique_ptr<Child> child;
  bool up = false;
};

std::string minimalConfig(const ProtocolCase& row) {
  // The core wants a resolver for the server's name; the system's is the plainest.
  const nlohmann::json config{
      {"dns", {{"servers", {{{"type", "local"}, {"tag", "local"}}}}}},
      {"route", {{"default_domain_resolver", "local"}}},
      {"inbounds", {{{"type", "mixed"}, {"listen", "127.0.0.1"}, {"listen_port", kMinimalPort}}}},
      {"outbounds",
       {{{"type", "vless"},
         {"server", gRig->server().host},
         {"server_port", row.port},
         {"uuid", kRigUuid},
         {"tls", {{"enabled", true}, {"server_name", gRig->server().host}}}}}}};
  return config.dump();
}

// A client for the target, through the mixed inbound at `proxyPort`, or direct when 0.
std::unique_ptr<httplib::Client> targetClient(int proxyPort) {
  auto client = std::make_unique<httplib::Client>(kTraceHost, kTracePort);
  if (proxyPort != 0) {
    client->set_proxy("127.0.0.1", proxyPort);
  }
  client->set_read_timeout(30s);
  return client;
}

double downloadMbPerS(int proxyPort) {
  auto client = targetClient(proxyPort);
  std::size_t received = 0;
  const auto start = Steady::now();
  auto res =
      client->Get("/bytes/" + std::to_string(kDownloadBytes), [&](const char*, std::size_t n) {
        received += n;
        return true;
      });
  const double seconds = msSince(start) / 1000;
  return res && received == kDownloadBytes ? double(received) / (1 << 20) / seconds : 0;
}

// The median time of a request on a fresh connection.
double requestMs(int proxyPort) {
  std::vector<double> times;
  for (int i = 0; i < 40; ++i) {
    auto client = targetClient(proxyPort);
    const auto start = Steady::now();
    auto res = client->Get("/cdn-cgi/trace");
    times.push_back(res && res->status == 200 ? msSince(start) : 1e6);
  }
  return median(times);
}

void BM_TunnelCost(benchmark::State& state) {
  const ProtocolCase& row = benchRow();
  const DomainRoutingRule rule{};
  ClientCore engine(
      "engine-config",
      SingBoxConfigBuilder::build(rule, std::nullopt, row.link, "https://rules.rig.test"), 20808);
  ClientCore minimal("minimal-config", minimalConfig(row), kMinimalPort);
  if (!engine.up || !minimal.up) {
    state.SkipWithError("a client core did not start; see its log in the rig's folder");
    return;
  }
  struct Path {
    const char* name;
    int port;
    std::vector<double> mbps;
    std::vector<double> ms;
  };
  Path paths[] = {
      {"engine", 20808, {}, {}}, {"minimal", kMinimalPort, {}, {}}, {"direct", 0, {}, {}}};
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      for (Path& path : paths) {
        path.mbps.push_back(downloadMbPerS(path.port));
        path.ms.push_back(requestMs(path.port));
      }
    }
  }
  for (const Path& path : paths) {
    state.counters[std::string(path.name) + "_MBps"] = median(path.mbps);
    state.counters[std::string(path.name) + "_request_ms"] = median(path.ms);
  }
  state.counters["throughput_ratio"] = median(paths[0].mbps) / median(paths[1].mbps);
  state.counters["extra_request_ms"] = median(paths[0].ms) - median(paths[1].ms);
  state.counters["engine_vs_direct"] = median(paths[0].mbps) / median(paths[2].mbps);
}
BENCHMARK(BM_TunnelCost)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zanvi::realcore

int main(int argc, char** argv) {
  // The keyfile backend's reloads must not run on the app's loop (see the rig's tests).
  setenv("QT_NO_GLIB", "1", 1);
  zanvi::realcore::Rig rig;
  if (!rig.error().empty()) {
    std::fprintf(stderr, "real_core_bench: %s\n", rig.error().c_str());
    return 1;
  }
  zanvi::realcore::gRig = &rig;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
