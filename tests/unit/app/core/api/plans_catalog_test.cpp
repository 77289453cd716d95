/*
 * Checks plan prices, per-month figures and discounts, then the Russian and English words used for
 * plan periods. Both tests call static functions of PlansCatalog. The label texts depend on the
 * language set through L::init, which is shared by the whole process, so a test has to set it
 * before it compares any text.
 */
#include <gtest/gtest.h>

#include "app/core/api/plans_catalog.h"
#include "app/core/l10n/l.h"

namespace zanvi {
namespace {

const QString kPlus = QStringLiteral("plus");
const QString kPremium = QStringLiteral("premium");

TEST(PlansCatalog, Arithmetic) {
  L::init(QStringLiteral("en"));
  EXPECT_DOUBLE_EQ(PlansCatalog::total(kPlus, PlanPeriod::days, 7), 2.73);
  // Seven days cost 2.73, which is 0.39 a day, and 0.39 × 30 = 11.7, so a month counts as 30 days
  // here. The tolerance absorbs floating-point rounding.
  EXPECT_NEAR(PlansCatalog::perMonth(kPlus, PlanPeriod::days, 7), 11.7, 1e-9);
  EXPECT_DOUBLE_EQ(PlansCatalog::total(kPremium, PlanPeriod::year2), 114.99);
  EXPECT_NEAR(PlansCatalog::perMonth(kPremium, PlanPeriod::year), 5.99, 1e-9);
  // Zero days must give exactly 0.0, not NaN or infinity, and an unknown plan name also costs 0.0.
  EXPECT_EQ(PlansCatalog::perMonth(kPlus, PlanPeriod::days, 0), 0.0);
  EXPECT_EQ(PlansCatalog::total(QStringLiteral("gold"), PlanPeriod::month), 0.0);
  const std::pair<PlanPeriod, int> discounts[] = {
      {PlanPeriod::days, 0},  {PlanPeriod::month, 0}, {PlanPeriod::quarter, 17},
      {PlanPeriod::half, 21}, {PlanPeriod::year, 25}, {PlanPeriod::year2, 39}};
  for (const auto& [period, percent] : discounts) {
    EXPECT_EQ(PlansCatalog::discountPercent(period), percent)
        << PlansCatalog::periodName(period).toStdString();
  }
  EXPECT_EQ(PlansCatalog::periodFromName(QStringLiteral("year2")), PlanPeriod::year2);
  EXPECT_EQ(PlansCatalog::periodFromName(QStringLiteral("week")), std::nullopt);
}

TEST(PlansCatalog, Labels) {
  // The last digit picks the form, so 21 goes with 1 and 22 with 2, but 11, 12 and 112 break that
  // pattern. A negative count takes the last form.
  const std::pair<int, const char*> words[] = {{1, "день"},  {21, "день"},  {2, "дня"},
                                               {22, "дня"},  {5, "дней"},   {11, "дней"},
                                               {12, "дней"}, {112, "дней"}, {-1, "дней"}};
  for (const auto& [n, word] : words) {
    EXPECT_EQ(PlansCatalog::russianDayWord(n), QString::fromUtf8(word)) << n;
  }
  L::init(QStringLiteral("ru"));
  EXPECT_EQ(PlansCatalog::forPeriod(PlanPeriod::days, 22), QStringLiteral("за 22 дня"));
  EXPECT_EQ(PlansCatalog::label(PlanPeriod::half), QStringLiteral("6 месяцев"));
  L::init(QStringLiteral("en"));
  EXPECT_EQ(PlansCatalog::forPeriod(PlanPeriod::days, 22), QStringLiteral("for 22 days"));
  EXPECT_EQ(PlansCatalog::forPeriod(PlanPeriod::year), QStringLiteral("per year"));
  EXPECT_EQ(PlansCatalog::label(PlanPeriod::year2), QStringLiteral("2 years"));
}

}  // namespace
}  // namespace zanvi
