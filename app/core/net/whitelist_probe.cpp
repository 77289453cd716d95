/*
 * Sends small requests to three groups of pages at once, counts the targets in each group that
 * delivered enough bytes, and turns the three counts into a verdict. The targets are fixed at
 * construction from the build settings. run flattens them into parallel lists for the batch, and
 * verdict is a pure function of the counts.
 */
#include "app/core/net/whitelist_probe.h"

#include "app/core/net/ranged_get.h"

namespace zanvi {
namespace {

// An inclusive end, so 131072 bytes are requested, above the largest minimum in targets (65536).
constexpr int kLastByte = 131071;

QString at(const std::string& origin, const char* path) {
  return QString::fromStdString(origin) + QLatin1String(path);
}

}  // namespace

WhitelistProbe::WhitelistProbe(const BuildSettings& settings, std::chrono::milliseconds limit)
    : _targets(targets(settings)), _limit(limit) {}

ProbeTargets WhitelistProbe::targets(const BuildSettings& s) {
  return {{{at(s.diagDomesticSearch, "/"), 1},
           {at(s.diagDomesticState, "/"), 1},
           {at(s.diagDomesticSocial, "/"), 1}},
          {{at(s.backendBaseUrl, "/servers"), 1},
           {at(s.diagSpeedTest, "/__down?bytes=131072"), 65536},
           {at(s.diagCodeHost, "/"), 32768}},
          {{at(s.diagBlocked, "/"), 8192}}};
}

NetVerdict WhitelistProbe::verdict(int domestic, int foreign, int blocked) {
  if (domestic == 0 && foreign == 0 && blocked == 0) {
    return NetVerdict::noInternet;
  }
  if (blocked >= 1 && foreign >= 1) {
    return NetVerdict::vpnOrAbroad;
  }
  // With no foreign answer, (2, 0, 0) gives whitelist and (0, 0, 1) gives noInternet.
  if (foreign == 0) {
    return domestic >= 1 ? NetVerdict::whitelist : NetVerdict::noInternet;
  }
  // The 3 is the size of the foreign list in targets; the two must change together.
  return foreign < 3 ? NetVerdict::partial : NetVerdict::normal;
}

QCoro::Task<NetVerdict> WhitelistProbe::run() {
  std::vector<QString> urls;
  std::vector<qint64> minimums;
  std::vector<int> group;
  int index = 0;
  for (const auto* targets : {&_targets.domestic, &_targets.foreign, &_targets.blocked}) {
    for (const ProbeTarget& target : *targets) {
      urls.push_back(target.url);
      minimums.push_back(target.minBytes);
      group.push_back(index);
    }
    ++index;
  }
  const auto replies = co_await rangedGetAll(_http, urls, kLastByte, minimums, _limit);
  int counts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < replies.size(); ++i) {
    // The minimum is also the cap passed to the fetch, so a body passes only by filling it. The
    // status is not considered.
    if (replies[i] && replies[i]->body.size() >= minimums[i]) {
      ++counts[group[i]];
    }
  }
  co_return verdict(counts[0], counts[1], counts[2]);
}

}  // namespace zanvi
