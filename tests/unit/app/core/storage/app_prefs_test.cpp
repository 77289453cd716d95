/*
 * Checks that AppPrefs reads, stores and announces settings kept in an INI file. Each test gets
 * its own temporary folder; seed() puts raw values into the file, and open() builds an AppPrefs
 * and calls init(), which is when stored values become visible. Opening the same path twice stands
 * for two runs of the program. The tests also cover damaged routing data and a store that cannot
 * be used.
 */
#include "app/core/storage/app_prefs.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zanvi {
namespace {

using Rule = DomainRoutingRule;
using Mode = DomainRoutingMode;

// A fresh INI store per test; `seed` writes keys the way another run would have left them.
struct PrefsFixture : ::testing::Test {
  // The folder must be declared before path, whose initializer uses it. It is removed with the
  // fixture, so nothing carries over between tests.
  QTemporaryDir dir;
  QString path = dir.filePath("prefs.ini");

  void seed(const char* key, const QVariant& value) {
    // The store is closed on return, so the value is on disk before a test opens the preferences.
    QSettings store(path, QSettings::IniFormat);
    store.setValue(QLatin1String(key), value);
  }

  std::unique_ptr<AppPrefs> open(const QString& at) {
    auto prefs = std::make_unique<AppPrefs>(at);
    prefs->init();
    return prefs;
  }
  std::unique_ptr<AppPrefs> open() { return open(path); }
};

// Shared by the empty store and the unavailable one, which must look the same to a reader.
void expectDefaults(const AppPrefs& prefs) {
  EXPECT_EQ(prefs.language(), "system");
  EXPECT_TRUE(prefs.desktopTunnel());
  EXPECT_EQ(prefs.domainRouting(), Rule{});
  EXPECT_FALSE(prefs.autoConnect());
  EXPECT_FALSE(prefs.sounds());
  EXPECT_FALSE(prefs.haptics());
  EXPECT_FALSE(prefs.animations());
  EXPECT_FALSE(prefs.edgeGlow());
  EXPECT_EQ(prefs.selectedServerId(), std::nullopt);
  // With no stored key, getBool returns the fallback passed in, here true.
  EXPECT_TRUE(prefs.getBool(prefs_keys::kDesktopTunnel, true));
}

TEST_F(PrefsFixture, EmptyStoreReadsTheDefaults) {
  auto prefs = open();
  EXPECT_TRUE(prefs->available());
  expectDefaults(*prefs);
}

TEST_F(PrefsFixture, ValuesPersistAcrossRuns) {
  const Rule rule{Mode::excludeSelected, {"пример.рф", "example.org"}};
  {
    // The block destroys the first object before the second opens, so the later checks read what
    // reached the file. The Cyrillic domain has to survive that trip as well.
    auto prefs = open();
    prefs->setSelectedServerId("nl-ams-1");
    prefs->setLanguage("ru");
    prefs->setAutoConnect(true);
    prefs->setSounds(true);
    prefs->setAnimations(true);
    prefs->setEdgeGlow(true);
    prefs->setDesktopTunnel(false);
    prefs->setDomainRouting(rule);
  }
  auto prefs = open();
  EXPECT_EQ(prefs->selectedServerId(), "nl-ams-1");
  EXPECT_EQ(prefs->language(), "ru");
  EXPECT_TRUE(prefs->autoConnect());
  EXPECT_TRUE(prefs->sounds());
  EXPECT_TRUE(prefs->animations());
  EXPECT_TRUE(prefs->edgeGlow());
  EXPECT_FALSE(prefs->desktopTunnel());
  // The fallback is true, so a false result proves that the key was really written.
  EXPECT_FALSE(prefs->getBool(prefs_keys::kDesktopTunnel, true));
  EXPECT_EQ(prefs->domainRouting(), rule);
  EXPECT_EQ(prefs->property("language").toString(), "ru");
}

TEST_F(PrefsFixture, StoredHapticsAreHonoured) {
  seed(prefs_keys::kHaptics, true);
  EXPECT_TRUE(open()->haptics());
}

TEST_F(PrefsFixture, EverySetterNotifiesEvenWithoutAChange) {
  auto prefs = open();
  int notified = 0;
  QObject::connect(prefs.get(), &AppPrefs::changed, [&] { ++notified; });
  prefs->setSounds(true);
  prefs->setSounds(true);
  prefs->setLanguage("system");
  prefs->setDomainRouting(Rule{});
  prefs->setSelectedServerId("x");
  // Five calls give five signals, although the repeated setSounds, the "system" language and the
  // empty rule all match the current values.
  EXPECT_EQ(notified, 5);
}

TEST_F(PrefsFixture, StoredRoutingRuleIsReadLeniently) {
  struct Case {
    const char* stored;
    Rule expected;
  };
  // Damage is handled piece by piece. An unknown mode becomes allTraffic but keeps its domains,
  // and a missing list becomes empty. Text that is not a JSON object, such as an array or a
  // cut-off object, gives the default rule.
  const Case cases[] = {
      {"", {}},
      {"{}", {}},
      {R"({"mode": "everything", "domains": ["a.example", "b.example"]})",
       {Mode::allTraffic, {"a.example", "b.example"}}},
      {R"({"mode": "onlySelected"})", {Mode::onlySelected, {}}},
      {R"({"mode": "onlyBlocked", "domains": ["c.example"]})", {Mode::onlyBlocked, {"c.example"}}},
      {R"(["onlyBlocked"])", {}},
      {R"({"mode": "onlyBlocked", )", {}},
      {"not json", {}},
  };
  for (const auto& c : cases) {
    seed(prefs_keys::kDomainRouting, QString::fromUtf8(c.stored));
    EXPECT_EQ(open()->domainRouting(), c.expected) << c.stored;
  }
}

TEST_F(PrefsFixture, UnavailableStoreSpringsBackButStillNotifies) {
  QFile blocker(dir.filePath("occupied"));  // a file where the store's folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  ::testing::internal::CaptureStderr();
  auto prefs = open(dir.filePath("occupied/prefs.ini"));
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the start, so this is a prefix check. The newline
  // count then limits the output to one line.
  EXPECT_EQ(diagnostics.rfind("[ZanviVPN] prefs unavailable: ", 0), 0u) << diagnostics;
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
  EXPECT_FALSE(prefs->available());

  int notified = 0;
  QObject::connect(prefs.get(), &AppPrefs::changed, [&] { ++notified; });
  prefs->setAutoConnect(true);
  prefs->setDesktopTunnel(false);
  prefs->setLanguage("en");
  prefs->setSelectedServerId("nl-ams-1");
  prefs->setDomainRouting(Rule{Mode::onlyBlocked, {}});
  EXPECT_EQ(notified, 5);
  // None of the five values was kept: each setter signalled, yet reading gives the defaults.
  expectDefaults(*prefs);
}

TEST_F(PrefsFixture, ReadsNothingBeforeInit) {
  seed(prefs_keys::kAutoConnect, true);
  // Built directly because open() would call init() at once and hide the state before it.
  AppPrefs prefs(path);
  EXPECT_FALSE(prefs.autoConnect());
  prefs.init();
  EXPECT_TRUE(prefs.autoConnect());
}

}  // namespace
}  // namespace zanvi
