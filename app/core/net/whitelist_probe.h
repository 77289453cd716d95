#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <vector>

#include "app/core/api/http_client.h"
#include "engine/build_settings.h"

namespace zanvi {

enum class NetVerdict { normal, whitelist, partial, noInternet, vpnOrAbroad };

struct ProbeTarget {
  QString url;
  int minBytes = 1;  // body bytes that prove the page really arrived
};

struct ProbeTargets {
  std::vector<ProbeTarget> domestic;
  std::vector<ProbeTarget> foreign;
  std::vector<ProbeTarget> blocked;
};

// Tells what kind of network the user is on by fetching the first bytes of a few pages
// directly (never through a proxy) and counting which groups answer.
class WhitelistProbe {
 public:
  explicit WhitelistProbe(const BuildSettings& settings,
                          std::chrono::milliseconds limit = std::chrono::seconds(6));

  static ProbeTargets targets(const BuildSettings& settings);
  // The verdict for d domestic, f foreign and b blocked targets that answered.
  static NetVerdict verdict(int domestic, int foreign, int blocked);

  QCoro::Task<NetVerdict> run();
  void close() { _http.close(); }

 private:
  ProbeTargets _targets;
  std::chrono::milliseconds _limit;
  HttpClient _http;
};

}  // namespace zanvi
