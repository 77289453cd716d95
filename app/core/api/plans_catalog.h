#pragma once

#include <QString>
#include <array>
#include <optional>

namespace zanvi {

// Display order; the name of each is also the period value sent to the backend.
enum class PlanPeriod { days, month, quarter, half, year, year2 };

inline constexpr std::array<PlanPeriod, 6> kPlanPeriods = {PlanPeriod::days,    PlanPeriod::month,
                                                           PlanPeriod::quarter, PlanPeriod::half,
                                                           PlanPeriod::year,    PlanPeriod::year2};

// The price list of the paid plans "plus" and "premium" and the arithmetic the subscription
// screen shows. Prices are US dollars; for `days` the price is per day.
class PlansCatalog {
 public:
  static QString periodName(PlanPeriod period);
  static std::optional<PlanPeriod> periodFromName(const QString& name);
  static bool isPlan(const QString& plan);

  // For `days`: the day price times the days, rounded to cents; else the period price.
  // An unknown plan costs 0.
  static double total(const QString& plan, PlanPeriod period, int days = 0);
  // Not rounded; 0 for a non-positive day count.
  static double perMonth(const QString& plan, PlanPeriod period, int days = 0);
  // Always from the "plus" prices; 0 for `days` and `month`.
  static int discountPercent(PlanPeriod period);
  static QString label(PlanPeriod period);
  static QString forPeriod(PlanPeriod period, int days = 0);
  // "день", "дня" or "дней" for n.
  static QString russianDayWord(int n);
};

}  // namespace zanvi
