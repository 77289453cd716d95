#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include "app/core/platform_word.h"

namespace zanvi {

namespace console_enums {
Q_NAMESPACE

// How a console line is marked and coloured, in this order.
enum class ConsoleTone { info, ok, warn, err };
Q_ENUM_NS(ConsoleTone)

}  // namespace console_enums

using console_enums::ConsoleTone;

// One console line, already in the interface language of the moment it was added.
struct ConsoleEntry {
  Q_GADGET
  Q_PROPERTY(QDateTime time MEMBER time)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(zanvi::console_enums::ConsoleTone tone MEMBER tone)

 public:
  QDateTime time{};
  QString text{};
  ConsoleTone tone = ConsoleTone::info;

  friend bool operator==(const ConsoleEntry&, const ConsoleEntry&) = default;
};

// The user-facing narrative of the connection machinery: an in-memory list of the latest 60
// lines, oldest first. `changed()` is emitted after every add. Never written to disk.
class ConsoleLog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList entries READ entryValues NOTIFY changed)  // ConsoleEntry values

 public:
  using TimeSource = std::function<QDateTime()>;
  static constexpr qsizetype kCapacity = 60;
  // The line the creator adds first.
  static QString firstLine() { return QStringLiteral("zanvi vpn 0.2.1 · ") + platformWord(); }

  // `now` stamps each entry; by default the current local time.
  explicit ConsoleLog(TimeSource now = {}, QObject* parent = nullptr);

  void add(const QString& text, ConsoleTone tone = ConsoleTone::info);
  void ok(const QString& text) { add(text, ConsoleTone::ok); }
  void warn(const QString& text) { add(text, ConsoleTone::warn); }
  void err(const QString& text) { add(text, ConsoleTone::err); }

  const QList<ConsoleEntry>& entries() const { return _entries; }
  // The last n entries, oldest first; all of them when there are n or fewer.
  QList<ConsoleEntry> tail(qsizetype n) const;
  Q_INVOKABLE QVariantList tailValues(int n) const;

 signals:
  void changed();

 private:
  QVariantList entryValues() const { return tailValues(int(kCapacity)); }

  TimeSource _now;
  QList<ConsoleEntry> _entries;
};

}  // namespace zanvi
