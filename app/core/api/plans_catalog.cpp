/*
 * Answers price and wording questions from constant tables, with no state or backend call.
 * PlanPeriod values index the tables directly, and the per-month price and the discount are
 * derived from total, so changing a price in cents changes them too. Display texts come from L::t
 * in Russian and English.
 */
#include "app/core/api/plans_catalog.h"

#include <cmath>

#include "app/core/l10n/l.h"

namespace zanvi {
namespace {

// Cents, in period order.
constexpr std::array<long long, 6> kPlusCents = {39, 399, 999, 1899, 3588, 5799};
constexpr std::array<long long, 6> kPremiumCents = {79, 799, 2099, 3899, 7188, 11499};
// Months per period; the 0 stands for `days`, which perMonth handles before it divides by this
// table.
constexpr std::array<int, 6> kMonths = {0, 1, 3, 6, 12, 24};
constexpr std::array<const char*, 6> kNames = {"days", "month", "quarter", "half", "year", "year2"};

// The enum's order must match the order of each six-element table; a reordered or inserted period
// would silently pick a wrong price or name.
std::size_t index(PlanPeriod period) {
  return static_cast<std::size_t>(period);
}

// Null marks an unknown plan; isPlan and total both rely on that.
const std::array<long long, 6>* prices(const QString& plan) {
  if (plan == QLatin1String("plus")) {
    return &kPlusCents;
  }
  if (plan == QLatin1String("premium")) {
    return &kPremiumCents;
  }
  return nullptr;
}

}  // namespace

QString PlansCatalog::periodName(PlanPeriod period) {
  return QString::fromLatin1(kNames[index(period)]);
}

// The match is exact and case-sensitive, so "Month" gives none.
std::optional<PlanPeriod> PlansCatalog::periodFromName(const QString& name) {
  for (PlanPeriod period : kPlanPeriods) {
    if (name == QLatin1String(kNames[index(period)])) {
      return period;
    }
  }
  return std::nullopt;
}

bool PlansCatalog::isPlan(const QString& plan) {
  return prices(plan) != nullptr;
}

double PlansCatalog::total(const QString& plan, PlanPeriod period, int days) {
  const auto* table = prices(plan);
  if (table == nullptr) {
    return 0;
  }
  // Ten days of "plus" are 39 * 10 = 390 cents, so 3.90. The product is computed in long long
  // before the division.
  const long long cents = (*table)[index(period)];
  // Whole cents times whole days is exact, so no rounding step is needed.
  return period == PlanPeriod::days ? static_cast<double>(cents * days) / 100.0
                                    : static_cast<double>(cents) / 100.0;
}

double PlansCatalog::perMonth(const QString& plan, PlanPeriod period, int days) {
  if (period == PlanPeriod::days) {
    // A month counts as 30 days here: ten days of "plus" cost 3.90, divided by 10 / 30 that is
    // 11.70. The check on `days` also keeps the divisor from being zero.
    return days > 0 ? total(plan, period, days) / (days / 30.0) : 0.0;
  }
  return total(plan, period) / kMonths[index(period)];
}

int PlansCatalog::discountPercent(PlanPeriod period) {
  if (period == PlanPeriod::days || period == PlanPeriod::month) {
    return 0;
  }
  // Compares the monthly share with the one-month price. For a quarter, 9.99 / 3 = 3.33 against
  // 3.99 is a ratio of about 0.835, which rounds to 17 percent.
  const QString plus = QStringLiteral("plus");
  const double ratio = perMonth(plus, period) / total(plus, PlanPeriod::month);
  return static_cast<int>(std::round((1.0 - ratio) * 100.0));
}

QString PlansCatalog::label(PlanPeriod period) {
  switch (period) {
    case PlanPeriod::days:
      return L::t(QStringLiteral("По дням"), QStringLiteral("By days"));
    case PlanPeriod::month:
      return L::t(QStringLiteral("Месяц"), QStringLiteral("Month"));
    case PlanPeriod::quarter:
      return L::t(QStringLiteral("3 месяца"), QStringLiteral("3 months"));
    case PlanPeriod::half:
      return L::t(QStringLiteral("6 месяцев"), QStringLiteral("6 months"));
    case PlanPeriod::year:
      return L::t(QStringLiteral("Год"), QStringLiteral("Year"));
    case PlanPeriod::year2:
      return L::t(QStringLiteral("2 года"), QStringLiteral("2 years"));
  }
  // Reached only by a value outside the enum, which gets an empty label.
  return {};
}

QString PlansCatalog::forPeriod(PlanPeriod period, int days) {
  switch (period) {
    case PlanPeriod::days:
      // The Russian word must agree with the number, so it is chosen by russianDayWord; `days`
      // matters for this period alone.
      return L::t(QStringLiteral("за %1 %2").arg(days).arg(russianDayWord(days)),
                  QStringLiteral("for %1 days").arg(days));
    case PlanPeriod::month:
      return L::t(QStringLiteral("за месяц"), QStringLiteral("per month"));
    case PlanPeriod::quarter:
      return L::t(QStringLiteral("за 3 месяца"), QStringLiteral("for 3 months"));
    case PlanPeriod::half:
      return L::t(QStringLiteral("за 6 месяцев"), QStringLiteral("for 6 months"));
    case PlanPeriod::year:
      return L::t(QStringLiteral("за год"), QStringLiteral("per year"));
    case PlanPeriod::year2:
      return L::t(QStringLiteral("за 2 года"), QStringLiteral("for 2 years"));
  }
  return {};
}

QString PlansCatalog::russianDayWord(int n) {
  const long long value = n;
  // C++ remainders keep the sign of the dividend, so 10 or 100 is added to bring negative input
  // into 0..9 and 0..99.
  const long long r10 = ((value % 10) + 10) % 10;
  const long long r100 = ((value % 100) + 100) % 100;
  // The last digit decides, except for 11 to 14: 21 gives "день" and 22 "дня", but 11 and 12 give
  // "дней".
  if (r10 == 1 && r100 != 11) {
    return QStringLiteral("день");
  }
  if (r10 >= 2 && r10 <= 4 && (r100 < 12 || r100 > 14)) {
    return QStringLiteral("дня");
  }
  return QStringLiteral("дней");
}

}  // namespace zanvi
