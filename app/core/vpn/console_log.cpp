#include "app/core/vpn/console_log.h"

#include <algorithm>

namespace zanvi {

ConsoleLog::ConsoleLog(TimeSource now, QObject* parent)
    : QObject(parent),
      now_(now ? std::move(now) : TimeSource([] { return QDateTime::currentDateTime(); })) {}

void ConsoleLog::add(const QString& text, ConsoleTone tone) {
  entries_.append(ConsoleEntry{now_(), text, tone});
  if (entries_.size() > kCapacity) {
    entries_.remove(0, entries_.size() - kCapacity);
  }
  emit changed();
}

QList<ConsoleEntry> ConsoleLog::tail(qsizetype n) const {
  const qsizetype count = std::clamp<qsizetype>(n, 0, entries_.size());
  return entries_.mid(entries_.size() - count);
}

QVariantList ConsoleLog::tailValues(int n) const {
  QVariantList values;
  for (const auto& entry : tail(n)) {
    values.append(QVariant::fromValue(entry));
  }
  return values;
}

}  // namespace zanvi
