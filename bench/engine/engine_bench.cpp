// Targets: parse >= 300 000 vless REALITY links/s on one core; extractLinks of a
// 10 000-link base64 subscription <= 30 ms; build of an onlyBlocked config <= 30 us.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/base64.h"
#include "engine/key_parser.h"
#include "engine/singbox_config_builder.h"

namespace {

// All three benchmarks use this link. The subscription benchmark searches it for "nl-ams-3", so
// that host must stay in the text: without it find returns npos and replace throws
// std::out_of_range.
const std::string kRealityLink =
    "vless://0f4c1a4e-9b7d-4c3e-8a2f-5e6d7c8b9a01@nl-ams-3.example.net:443"
    "?encryption=none&flow=xtls-rprx-vision&security=reality&sni=www.microsoft.com&fp=chrome"
    "&pbk=Sx8ZxH1iCvT1d3mX7r4b2Q9wK6yL0pN5aE3fG8hJ2kM&sid=6ba85179e30d4fc2&type=tcp"
    "&headerType=none#%D0%9D%D0%B8%D0%B4%D0%B5%D1%80%D0%BB%D0%B0%D0%BD%D0%B4%D1%8B%203";

void BM_ParseVlessReality(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zanvi::KeyParser::parse(kRealityLink));
  }
  // One link is parsed per iteration, so the reported items per second can be read directly as
  // links per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseVlessReality);

void BM_ExtractSubscription10k(benchmark::State& state) {
  std::string body;
  for (int i = 0; i < 10000; ++i) {
    std::string link = kRealityLink;
    // The 8 is the length of "nl-ams-3". The hosts run from node0 to node9999, so no two lines of
    // the body are equal.
    link.replace(link.find("nl-ams-3"), 8, "node" + std::to_string(i));
    body += link + "\n";
  }
  // Building and encoding the body happen before the loop, which leaves extraction alone in the
  // measured time.
  const std::string subscription = zanvi::base64::encode(body);
  std::size_t found = 0;
  for (auto _ : state) {
    found = zanvi::KeyParser::extractLinks(subscription).size();
    benchmark::DoNotOptimize(found);
  }
  // The body holds 10 000 links, so a lower figure here means some were not extracted and the time
  // covers less work.
  state.counters["links"] = static_cast<double>(found);
  state.counters["body_bytes"] = static_cast<double>(subscription.size());
}
BENCHMARK(BM_ExtractSubscription10k)->Unit(benchmark::kMillisecond);

void BM_BuildOnlyBlocked(benchmark::State& state) {
  const zanvi::DomainRoutingRule rule{zanvi::DomainRoutingMode::onlyBlocked,
                                      {"youtube.com", "googlevideo.com", "instagram.com"}};
  const std::optional<std::string> address = "203.0.113.10";
  for (auto _ : state) {
    benchmark::DoNotOptimize(zanvi::SingBoxConfigBuilder::build(
        rule, address, kRealityLink,
        "https://raw.githubusercontent.com/runetfreedom/russia-v2ray-rules-dat/release/sing-box"));
  }
}
BENCHMARK(BM_BuildOnlyBlocked)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
