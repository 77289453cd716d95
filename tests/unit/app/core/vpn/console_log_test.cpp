#include "app/core/vpn/console_log.h"

#include <gtest/gtest.h>

namespace zanvi {
namespace {

// A console on a hand-moved clock that counts its notifications.
struct ConsoleFixture : ::testing::Test {
  QDateTime now{QDate(2026, 3, 1), QTime(9, 30, 15)};
  ConsoleLog log{[this] { return now; }};
  int notified = 0;

  void SetUp() override {
    QObject::connect(&log, &ConsoleLog::changed, [this] { ++notified; });
  }

  QStringList texts(const QList<ConsoleEntry>& entries) const {
    QStringList result;
    for (const auto& entry : entries) {
      result << entry.text;
    }
    return result;
  }
};

TEST_F(ConsoleFixture, KeepsTheLatestSixtyLines) {
  log.add(ConsoleLog::firstLine());
  for (int i = 1; i <= 60; ++i) {
    log.add(QString::number(i));
  }
  ASSERT_EQ(log.entries().size(), 60);
  EXPECT_EQ(log.entries().front().text, "1");
  EXPECT_EQ(log.entries().back().text, "60");
  EXPECT_FALSE(texts(log.entries()).contains(ConsoleLog::firstLine()));
  EXPECT_EQ(notified, 61);
}

TEST_F(ConsoleFixture, TailGivesTheLastEntriesOldestFirst) {
  log.add("a");
  log.add("b");
  log.add("c");
  EXPECT_EQ(texts(log.tail(10)), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(texts(log.tail(2)), (QStringList{"b", "c"}));
  EXPECT_TRUE(log.tail(0).isEmpty());
  EXPECT_TRUE(log.tail(-1).isEmpty());
}

TEST_F(ConsoleFixture, StampsToneAndTimeAndNotifiesOnRepeats) {
  log.add("начало");
  log.ok("ключ получен");
  now = now.addMSecs(400);  // same second
  log.warn("ключ получен");
  log.err("ключ получен");
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(texts(entries),
            (QStringList{"начало", "ключ получен", "ключ получен", "ключ получен"}));
  const ConsoleTone tones[] = {ConsoleTone::info, ConsoleTone::ok, ConsoleTone::warn,
                               ConsoleTone::err};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].tone, tones[i]) << i;
    EXPECT_EQ(entries[i].time.toString("HH:mm:ss"), "09:30:15") << i;
  }
  EXPECT_EQ(notified, 4);
}

TEST(ConsoleLog, StartsEmptyWithTheLocalClockByDefault) {
  ConsoleLog log;
  EXPECT_TRUE(log.entries().isEmpty());
  const QDateTime before = QDateTime::currentDateTime();
  log.add(ConsoleLog::firstLine());
#ifdef Q_OS_WIN
  EXPECT_EQ(log.entries().front().text, "zanvi vpn 0.2.1 · windows");
#else
  EXPECT_EQ(log.entries().front().text, "zanvi vpn 0.2.1 · linux") << "the platform it runs on";
#endif
  EXPECT_GE(log.entries().front().time, before);
  EXPECT_EQ(log.entries().front().time.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(log.property("entries").toList().front().value<ConsoleEntry>(), log.entries().front());
}

}  // namespace
}  // namespace zanvi
