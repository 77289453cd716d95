/*
 * Keeps one language choice for the whole process and picks texts by it. init sets the choice; t,
 * place and the QML-facing lang read it afresh on each call, so a text fetched before a later init
 * stays in the old language. The choice is a plain global without a lock, so init must not run
 * while another thread reads it.
 */
#include "app/core/l10n/l.h"

#include <QStringList>

namespace zanvi {

namespace {

AppLang gLang = AppLang::en;

}  // namespace

void L::init(const std::optional<QString>& code, const QLocale& system) {
  // An empty optional equals no string, so a missing code needs no test of its own and ends in the
  // last branch.
  if (code == QStringLiteral("ru")) {
    gLang = AppLang::ru;
  } else if (code == QStringLiteral("en")) {
    gLang = AppLang::en;
  } else {
    static const QStringList kRussianSpeaking{"ru", "be", "uk", "kk"};
    // A uk_UA system gives "uk", which is in the list, so Russian; de_DE gives "de", so English.
    const QString systemCode = QLocale::languageToCode(system.language()).toLower();
    gLang = kRussianSpeaking.contains(systemCode) ? AppLang::ru : AppLang::en;
  }
}

AppLang L::lang() {
  return gLang;
}

QString L::t(const QString& ru, const QString& en) {
  return gLang == AppLang::ru ? ru : en;
}

QString L::place(const QString& name) {
  if (gLang == AppLang::ru) {
    return name;
  }
  // The match is exact, so a different case or a stray space counts as an unknown name.
  return placeNames().value(name, name);
}

const QHash<QString, QString>& L::placeNames() {
  static const QHash<QString, QString> kPlaces{
      {"Нидерланды", "Netherlands"},
      {"Амстердам", "Amsterdam"},
      {"Германия", "Germany"},
      {"Франкфурт", "Frankfurt"},
      {"Берлин", "Berlin"},
      {"Великобритания", "United Kingdom"},
      {"Лондон", "London"},
      {"Турция", "Turkey"},
      {"Стамбул", "Istanbul"},
      {"США", "United States"},
      {"Нью-Йорк", "New York"},
      {"Лос-Анджелес", "Los Angeles"},
      {"Япония", "Japan"},
      {"Токио", "Tokyo"},
      {"Сингапур", "Singapore"},
      {"Финляндия", "Finland"},
      {"Хельсинки", "Helsinki"},
      {"Франция", "France"},
      {"Париж", "Paris"},
      {"Швеция", "Sweden"},
      {"Стокгольм", "Stockholm"},
      {"Польша", "Poland"},
      {"Варшава", "Warsaw"},
      {"Чехия", "Czechia"},
      {"Прага", "Prague"},
      {"Австрия", "Austria"},
      {"Вена", "Vienna"},
      {"Швейцария", "Switzerland"},
      {"Цюрих", "Zurich"},
      {"Испания", "Spain"},
      {"Мадрид", "Madrid"},
      {"Италия", "Italy"},
      {"Милан", "Milan"},
      {"ОАЭ", "UAE"},
      {"Дубай", "Dubai"},
      {"Гонконг", "Hong Kong"},
      {"Казахстан", "Kazakhstan"},
      {"Алматы", "Almaty"},
      {"Армения", "Armenia"},
      {"Ереван", "Yerevan"},
      {"Грузия", "Georgia"},
      {"Тбилиси", "Tbilisi"},
      {"Россия", "Russia"},
      {"Москва", "Moscow"},
  };
  return kPlaces;
}

// The property is CONSTANT, so a QML binding to it is not evaluated again after init changes the
// language.
QString LQml::lang() const {
  return L::lang() == AppLang::ru ? QStringLiteral("ru") : QStringLiteral("en");
}

}  // namespace zanvi
