// The home screen's figures: the session timer and the traffic value.

#include <gtest/gtest.h>

#include "app/core/l10n/l.h"
#include "app/features/home/home_presenter.h"

namespace zanvi {
namespace {

// Leftover milliseconds are cut, not rounded: 3'847'999 ms is 3847 whole seconds, or 1 h 4 min 7
// s, so 1:04:07. The hour is not padded.
TEST(HomeFormat, SessionTimerSwitchesToHoursAtOneHour) {
  struct Case {
    qint64 ms;
    const char* text;
  } const cases[] = {{0, "00:00"},           {247'000, "04:07"},     {3'599'000, "59:59"},
                     {3'600'000, "1:00:00"}, {3'847'999, "1:04:07"}, {36'000'000, "10:00:00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(HomePresenter::formatElapsed(c.ms).toStdString(), c.text) << c.ms;
  }
}

// The unit is picked from the exact byte count and the figure is rounded afterwards. So 1048575,
// one byte short of a megabyte, stays in KB and rounds up to 1024, while 1535 (1.499 KB) gives 1
// and 1536 (1.5 KB) gives 2.
TEST(HomeFormat, TrafficUsesTheUnitOfItsSizeInTheInterfaceLanguage) {
  struct Case {
    qint64 bytes;
    const char* en;
    const char* ru;
  } const cases[] = {
      {0, "0 B", "0 Б"},
      {1023, "1023 B", "1023 Б"},
      {1024, "1 KB", "1 КБ"},
      {1535, "1 KB", "1 КБ"},
      {1536, "2 KB", "2 КБ"},
      {1048575, "1024 KB", "1024 КБ"},
      {1048576, "1.0 MB", "1.0 МБ"},
      {1073741823, "1024.0 MB", "1024.0 МБ"},
      {1073741824, "1.00 GB", "1.00 ГБ"},
  };
  for (const Case& c : cases) {
    // The language is global state, so it is set before each call.
    L::init(QStringLiteral("en"));
    EXPECT_EQ(HomePresenter::formatBytes(c.bytes).toStdString(), c.en) << c.bytes;
    L::init(QStringLiteral("ru"));
    EXPECT_EQ(HomePresenter::formatBytes(c.bytes).toStdString(), c.ru) << c.bytes;
  }
}

}  // namespace
}  // namespace zanvi
