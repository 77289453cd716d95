/*
 * Covers the stored JSON form of DomainRoutingRule: lenient reading, exact writing and copying
 * with another mode.
 */
#include "engine/routing_rules.h"

#include <gtest/gtest.h>

namespace zanvi {
namespace {

using Mode = DomainRoutingMode;

struct StoredRuleCase {
  const char* stored;
  DomainRoutingRule expected;
};

class StoredRule : public testing::TestWithParam<StoredRuleCase> {};

// Each stored text must give a rule without throwing, since an exception would fail the case.
TEST_P(StoredRule, ReadsLeniently) {
  EXPECT_EQ(DomainRoutingRule::fromJsonText(GetParam().stored), GetParam().expected);
}

// Fields fall back separately: an unknown mode becomes allTraffic while the domains survive. Mode
// names are case-sensitive, so "OnlyBlocked" is unknown. In ["x.example",7,null] just the string
// is kept, and a domains value that is not an array gives no domains.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredRule,
    testing::Values(StoredRuleCase{"", {}}, StoredRuleCase{"{}", {}}, StoredRuleCase{"[1,2]", {}},
                    StoredRuleCase{"{not json", {}}, StoredRuleCase{"\"onlyBlocked\"", {}},
                    StoredRuleCase{R"({"mode":"bogus","domains":["a.example","b.example"]})",
                                   {Mode::allTraffic, {"a.example", "b.example"}}},
                    StoredRuleCase{R"({"mode":"onlySelected"})", {Mode::onlySelected, {}}},
                    StoredRuleCase{R"({"mode":"OnlyBlocked","domains":[]})",
                                   {Mode::allTraffic, {}}},
                    StoredRuleCase{R"({"mode":"excludeSelected","domains":["x.example",7,null]})",
                                   {Mode::excludeSelected, {"x.example"}}},
                    StoredRuleCase{R"({"mode":12,"domains":"x.example"})", {}}));

TEST(DomainRoutingRule, WritesTheStoredFormAndReadsItBack) {
  DomainRoutingRule rule{Mode::onlyBlocked, {"ru.example", "пример.рф"}};
  const std::string text = rule.toJsonText();
  // The exact text pins the key order and the unescaped Cyrillic.
  EXPECT_EQ(text, R"({"mode":"onlyBlocked","domains":["ru.example","пример.рф"]})");
  EXPECT_EQ(DomainRoutingRule::fromJsonText(text), rule);
}

TEST(DomainRoutingRule, CopyWithKeepsDomains) {
  DomainRoutingRule rule{Mode::onlySelected, {"a.example"}};
  DomainRoutingRule copy = rule.copyWith(Mode::onlyBlocked);
  EXPECT_EQ(copy.mode, Mode::onlyBlocked);
  EXPECT_EQ(copy.domains, rule.domains);
  // copyWith returns a new rule and leaves its source alone.
  EXPECT_EQ(rule.mode, Mode::onlySelected);
}

}  // namespace
}  // namespace zanvi
