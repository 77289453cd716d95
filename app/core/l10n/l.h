#pragma once

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>

namespace zanvi {

enum class AppLang { ru, en };

// The interface language of the whole process and the Russian/English text pairs. Every
// user-visible text is written at its point of use as L::t("русский", "English").
class L {
 public:
  // "ru" or "en" pick that language; anything else (the "system" choice) follows the system
  // locale's language: Russian for ru, be, uk and kk, English otherwise.
  static void init(const std::optional<QString>& code, const QLocale& system = QLocale::system());
  static AppLang lang();  // en until init runs
  // The Russian text when the language is ru, otherwise the English one.
  static QString t(const QString& ru, const QString& en);
  // English name of a Russian country or city when the language is not ru; otherwise, or for
  // an unknown name, the name unchanged.
  static QString place(const QString& name);
  static const QHash<QString, QString>& placeNames();  // Russian → English
};

// The face of L for QML (register one instance as the singleton "L").
class LQml : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString lang READ lang CONSTANT)  // "ru" or "en"; the frame is rebuilt on change

 public:
  using QObject::QObject;
  QString lang() const;
  Q_INVOKABLE QString t(const QString& ru, const QString& en) const { return L::t(ru, en); }
  Q_INVOKABLE QString place(const QString& name) const { return L::place(name); }
};

}  // namespace zanvi
