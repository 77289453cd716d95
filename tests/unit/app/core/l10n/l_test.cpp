/*
 * Checks how L picks between Russian and English, and how that choice affects paired texts and
 * place names. The language is global state, so the tests either reset it with L::init or change
 * it for one scope through LangGuard. English is the language the tests expect outside such a
 * scope.
 */
#include "app/core/l10n/l.h"

#include <gtest/gtest.h>

#include "unit/app/support/lang_guard.h"

namespace zanvi {
namespace {

using testing::LangGuard;

TEST(L, ChoosesTheLanguageFromTheCodeOrTheSystem) {
  struct Case {
    std::optional<QString> code;
    QLocale system;
    AppLang expected;
  };
  // An explicit "ru" or "en" beats the system locale, so "en" on a Russian system gives English.
  // The code "system" acts like no code at all and lets the locale decide.
  const Case cases[] = {
      {QString("ru"), QLocale(QLocale::German), AppLang::ru},
      {QString("en"), QLocale(QLocale::Russian), AppLang::en},
      {std::nullopt, QLocale(QLocale::Russian), AppLang::ru},
      {std::nullopt, QLocale(QLocale::Ukrainian), AppLang::ru},
      {std::nullopt, QLocale(QLocale::Kazakh), AppLang::ru},
      {std::nullopt, QLocale(QLocale::Belarusian), AppLang::ru},
      {std::nullopt, QLocale(QLocale::German), AppLang::en},
      {std::nullopt, QLocale(QLocale::English), AppLang::en},
      {QString("system"), QLocale(QLocale::Ukrainian), AppLang::ru},
      {QString("de"), QLocale(QLocale::German), AppLang::en},
  };
  for (const auto& c : cases) {
    // Resetting first keeps a Russian result from one case from leaking into the next.
    L::init(QStringLiteral("en"));
    L::init(c.code, c.system);
    EXPECT_EQ(L::lang(), c.expected)
        << c.code.value_or("none").toStdString() << " on " << c.system.name().toStdString();
  }
  L::init(QStringLiteral("en"));
}

TEST(L, PicksOneTextOfThePair) {
  {
    LangGuard ru("ru");
    EXPECT_EQ(L::t("Подключено", "Connected"), "Подключено");
  }
  EXPECT_EQ(L::t("Подключено", "Connected"), "Connected");
}

TEST(L, TranslatesKnownPlacesOnlyInEnglish) {
  // The exact size means that adding or removing a place requires a change here too.
  EXPECT_EQ(L::placeNames().size(), 44);
  struct Case {
    const char* name;
    const char* english;
  };
  // Lookup is exact and case-sensitive: lowercase "москва" is not translated. Unknown and empty
  // names come back unchanged.
  const Case cases[] = {
      {"Москва", "Moscow"},      {"США", "United States"},
      {"Сингапур", "Singapore"}, {"Нью-Йорк", "New York"},
      {"Урюпинск", "Урюпинск"},  {"Berlin", "Berlin"},
      {"москва", "москва"},      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(L::place(QString::fromUtf8(c.name)), QString::fromUtf8(c.english)) << c.name;
  }
  LangGuard ru("ru");
  for (const auto& c : cases) {
    EXPECT_EQ(L::place(QString::fromUtf8(c.name)), QString::fromUtf8(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace zanvi
