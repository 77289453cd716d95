/*
 * Requests the first kilobyte of each listed rule set and returns copies of the sets that gave no
 * acceptable answer.
 */
#include "app/core/net/rule_set_probe.h"

#include "app/core/api/http_client.h"
#include "app/core/net/ranged_get.h"

namespace zanvi {

QCoro::Task<std::vector<RuleSet>> unreachableRuleSets(std::string ruleSetBase,
                                                      std::chrono::milliseconds limit) {
  const std::vector<RuleSet>& sets = RuleSets::all();
  std::vector<QString> urls;
  for (const RuleSet& set : sets) {
    urls.push_back(QString::fromStdString(set.url(ruleSetBase)));
  }
  HttpClient http;
  // Bytes 0 to 1023 are 1024 bytes, the same as the cap.
  const auto replies =
      co_await rangedGetAll(http, urls, 1023, std::vector<qint64>(urls.size(), 1024), limit);
  http.close();
  std::vector<RuleSet> missing;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    // 206 means the range was honoured, 200 that the server ignored it.
    if (!replies[i] || (replies[i]->status != 200 && replies[i]->status != 206)) {
      missing.push_back(sets[i]);
    }
  }
  co_return missing;
}

}  // namespace zanvi
