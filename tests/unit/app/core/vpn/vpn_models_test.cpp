/*
 * Builds three sample servers, a network entry, a custom key and a demo entry, and checks the
 * texts and flags derived from their fields. Labels are worked out when they are asked for, in the
 * language then in force, so the same object reads English first and Russian while a LangGuard is
 * alive. Two further tests cover the tier word from the backend and the helper's readiness. The
 * last one reads the values through the meta-object, the way QML does.
 */
#include "app/core/vpn/vpn_models.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include "unit/app/support/lang_guard.h"

namespace zanvi {
namespace {

using testing::LangGuard;

VpnServerInfo networkServer() {
  return {.id = "ru-msk-1", .country = "Россия", .countryCode = "RU", .city = "Москва"};
}

VpnServerInfo customKey() {
  // For a custom key, country carries host and port instead of a place. The city is a name that
  // does have a translation, so a label that leaves it alone proves that key values skip the
  // lookup.
  return {.id = "key-1f",
          .country = "example.org:443",
          .countryCode = "VL",
          .city = "Москва",
          .link = QString("vless://id@example.org:443#Москва"),
          .protocol = QString("VLESS · REALITY · GRPC")};
}

VpnServerInfo demoServer() {
  // This is the one sample with real set to false and with a latency. The other two leave latency
  // empty, which the meta-object test relies on.
  return {.id = "de-fra-1",
          .country = "Германия",
          .countryCode = "DE",
          .city = "Франкфурт",
          .real = false,
          .latency = 42};
}

TEST(VpnServerInfo, CustomKeyValuesAreNeverTranslated) {
  const auto key = customKey();
  EXPECT_TRUE(key.isCustom());
  // A custom key reads city first and then host, joined by a dot, while a network entry reads
  // "country, city".
  EXPECT_EQ(key.label(), "Москва · example.org:443");
  EXPECT_EQ(key.cityName(), "Москва");
  EXPECT_EQ(key.customHost(), "example.org:443");
}

TEST(VpnServerInfo, NetworkPlacesFollowTheLanguage) {
  const auto server = networkServer();
  EXPECT_FALSE(server.isCustom());
  EXPECT_EQ(server.label(), "Russia, Moscow");
  EXPECT_EQ(server.cityName(), "Moscow");
  EXPECT_EQ(server.customHost(), "");

  auto unknown = server;
  // Translation works part by part: this city has no English name and stays as it is, while the
  // country beside it still becomes "Russia".
  unknown.city = "Казань";
  EXPECT_EQ(unknown.label(), "Russia, Казань");

  LangGuard ru("ru");
  EXPECT_EQ(server.label(), "Россия, Москва");
  EXPECT_EQ(server.cityName(), "Москва");
}

TEST(VpnServerInfo, ProtocolLabel) {
  EXPECT_EQ(customKey().protocolLabel(), "VLESS · REALITY · GRPC");
  // A network entry without a protocol of its own falls back to this fixed text. Of the three
  // labels, the demo one is checked in both languages.
  EXPECT_EQ(networkServer().protocolLabel(), "VLESS · TLS");
  EXPECT_EQ(demoServer().protocolLabel(), "DEMO");
  LangGuard ru("ru");
  EXPECT_EQ(demoServer().protocolLabel(), "ДЕМО");
}

TEST(VpnServerInfo, AudienceLabel) {
  struct Case {
    std::optional<QString> audience;
    const char* english;
    const char* russian;
  };
  const Case cases[] = {
      {QString("iran"), "for Iran", "для Ирана"},
      {QString("russia_cis"), "for Russia & CIS", "для России и СНГ"},
      {QString("china"), "for China", "для Китая"},
      {QString("sea"), "for SE Asia", "для Юго-Восточной Азии"},
      {QString("europe"), "for Europe", "для Европы"},
      {QString("middle_east"), "for Middle East", "для Ближнего Востока"},
      {QString("americas"), "for Americas", "для Америки"},
      {QString("Europe"), "", ""},
      {QString("africa"), "", ""},
      {QString(""), "", ""},
      {std::nullopt, "", ""},
  };
  // The guard ends with the loop body, which puts English back for the next round's first check.
  // An unknown id, a differently cased one such as "Europe", an empty one and a missing one give
  // an empty label, not the raw id.
  for (const auto& c : cases) {
    auto server = networkServer();
    server.audience = c.audience;
    EXPECT_EQ(server.audienceLabel(), QString::fromUtf8(c.english));
    LangGuard ru("ru");
    EXPECT_EQ(server.audienceLabel(), QString::fromUtf8(c.russian));
  }
}

TEST(VpnModels, TierFromBackendIsPremiumOnlyForTheExactWord) {
  EXPECT_EQ(serverTierFromBackend(QString("premium")), ServerTier::premium);
  // The comparison neither folds case nor trims, and whatever does not match, a missing value
  // included, falls to the free tier.
  for (const auto& other : {std::optional<QString>(), std::optional<QString>("Premium"),
                            std::optional<QString>("free"), std::optional<QString>(" premium")}) {
    EXPECT_EQ(serverTierFromBackend(other), ServerTier::free);
  }
}

TEST(VpnModels, HelperIsReadyOnlyWhenInstalledReachableAndCurrent) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
  // Leaving outdated out counts as current.
  EXPECT_TRUE((HelperStatus{.installed = true, .reachable = true}).ready());
  EXPECT_FALSE((HelperStatus{.installed = true, .reachable = false}).ready());
  EXPECT_FALSE((HelperStatus{.installed = false, .reachable = true}).ready());
  EXPECT_FALSE((HelperStatus{.installed = true, .reachable = true, .outdated = true}).ready());
}

TEST(VpnModels, GadgetsExposeTheirValuesToQml) {
  const auto key = customKey();
  const QVariant value = QVariant::fromValue(key);
  const QMetaObject& meta = VpnServerInfo::staticMetaObject;
  // readOnGadget() works on the raw object inside the variant, so value has to outlive the calls
  // to read().
  auto read = [&](const char* name) {
    return meta.property(meta.indexOfProperty(name)).readOnGadget(value.constData());
  };
  EXPECT_EQ(read("label").toString(), key.label());
  EXPECT_TRUE(read("isCustom").toBool());
  // An empty optional arrives as an invalid QVariant, not as 0, so QML can tell an unmeasured
  // latency from a measured one.
  EXPECT_FALSE(read("latency").isValid());
  EXPECT_EQ(QVariant::fromValue(demoServer()).value<VpnServerInfo>().latency, 42);
  EXPECT_EQ(VpnSessionStats::zero(), VpnSessionStats{});
  EXPECT_EQ(VpnSessionStats::zero().elapsedMs(), 0);
}

}  // namespace
}  // namespace zanvi
