/*
 * Keeps console lines in a list, cuts the oldest beyond the capacity on each add and hands out
 * copies of the newest.
 */
#include "app/core/vpn/console_log.h"

#include <algorithm>

namespace zanvi {

ConsoleLog::ConsoleLog(TimeSource now, QObject* parent)
    : QObject(parent),
      _now(now ? std::move(now) : TimeSource([] { return QDateTime::currentDateTime(); })) {}

void ConsoleLog::add(const QString& text, ConsoleTone tone) {
  _entries.append(ConsoleEntry{_now(), text, tone});
  if (_entries.size() > kCapacity) {
    _entries.remove(0, _entries.size() - kCapacity);
  }
  emit changed();
}

QList<ConsoleEntry> ConsoleLog::tail(qsizetype n) const {
  // A negative n gives an empty list and a large one the whole; with 60 entries, n = 5 starts at
  // index 55.
  const qsizetype count = std::clamp<qsizetype>(n, 0, _entries.size());
  return _entries.mid(_entries.size() - count);
}

QVariantList ConsoleLog::tailValues(int n) const {
  QVariantList values;
  for (const auto& entry : tail(n)) {
    values.append(QVariant::fromValue(entry));
  }
  return values;
}

}  // namespace zanvi
