#pragma once

#include <QCoroTask>
#include <chrono>
#include <string>
#include <vector>

#include "engine/rule_sets.h"

namespace zanvi {

// The published rule sets that cannot be fetched now over the direct connection, in their
// list order. A ranged GET per set, all at once, on a fresh client closed afterwards; a set is
// reachable when it answers 200 or 206 within the limit.
QCoro::Task<std::vector<RuleSet>> unreachableRuleSets(
    std::string ruleSetBase, std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace zanvi
