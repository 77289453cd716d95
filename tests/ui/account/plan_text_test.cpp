// The plan line of the settings account row, without a window.

#include <gtest/gtest.h>

#include "app/core/l10n/l.h"
#include "app/features/settings/settings_presenter.h"

namespace zanvi {
namespace {

// Feeds `planText` a table of plans and end dates against a fixed `now`, once per language, so the
// results don't depend on the clock of the machine.
TEST(PlanText, CountsTheDaysLeftRoundedUp) {
  const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  struct Case {
    const char* plan;
    std::optional<qint64> leftMs;  // none: no end date
    const char* english;
    const char* russian;
  };
  // 36 hours are a day and a half and show 2, exactly 24 hours show 1, and a single millisecond
  // still counts as a day. An end at `now` or five days past shows 0, not a negative count.
  const Case cases[] = {
      {"free", std::nullopt, "plan free", "тариф free"},
      {"plus", 36LL * 3600 * 1000, "plan plus · 2 days left", "тариф plus · осталось 2 дн."},
      {"plus", 24LL * 3600 * 1000, "plan plus · 1 days left", "тариф plus · осталось 1 дн."},
      {"plus", 1, "plan plus · 1 days left", "тариф plus · осталось 1 дн."},
      {"premium", 0, "plan premium · 0 days left", "тариф premium · осталось 0 дн."},
      {"premium", -5LL * 24 * 3600 * 1000, "plan premium · 0 days left",
       "тариф premium · осталось 0 дн."},
  };
  for (const Case& c : cases) {
    const std::optional<QDateTime> end =
        c.leftMs ? std::optional<QDateTime>(now.addMSecs(*c.leftMs)) : std::nullopt;
    L::init(QStringLiteral("en"));
    EXPECT_EQ(SettingsPresenter::planText(QString::fromLatin1(c.plan), end, now),
              QString::fromUtf8(c.english));
    L::init(QStringLiteral("ru"));
    EXPECT_EQ(SettingsPresenter::planText(QString::fromLatin1(c.plan), end, now),
              QString::fromUtf8(c.russian));
  }
  // The language set by `L::init` outlasts the loop, so English is put back afterwards.
  L::init(QStringLiteral("en"));
}

}  // namespace
}  // namespace zanvi
