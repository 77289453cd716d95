/*
 * Converts between backend timestamps and QDateTime. Parsing first matches the whole trimmed text
 * against one pattern, then builds date, time and zone from the captured groups, giving none as
 * soon as a part is out of range. Formatting goes the other way, through local time.
 */
#include "app/core/api/iso_date_time.h"

#include <QRegularExpression>

namespace zanvi {

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
  static const QRegularExpression pattern(
      R"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?)?)"
      R"((Z|[+-]\d{2}(?::?\d{2})?)?$)",
      QRegularExpression::CaseInsensitiveOption);
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
  QTime time(0, 0);
  if (match.hasCaptured(2)) {
    const QString clock = match.captured(2);
    time = QTime::fromString(
        clock, clock.size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    // QTime holds milliseconds, so the fraction is padded and cut to three digits, not rounded:
    // "5" becomes "500", "123456" becomes "123".
    const QString fraction = (match.captured(3) + QStringLiteral("000")).left(3);
    time = time.addMSecs(fraction.toInt());
  }
  // The pattern checks digit counts only; a month 13 or an hour 25 is caught here.
  if (!date.isValid() || !time.isValid()) {
    return std::nullopt;
  }
  const QString zone = match.captured(4).toUpper();
  if (zone.isEmpty()) {
    return QDateTime(date, time, Qt::LocalTime);
  }
  if (zone == QLatin1String("Z")) {
    return QDateTime(date, time, Qt::UTC);
  }
  // Without sign and colon, "+05:30" is "0530", giving 19800 seconds; "-03" has no minutes and
  // gives -10800.
  QString digits = zone.mid(1).remove(':');
  const int hours = digits.left(2).toInt();
  const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
  if (hours > 23 || minutes > 59) {
    return std::nullopt;
  }
  const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith('-') ? -1 : 1);
  return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QString localIsoText(const QDateTime& time) {
  // The appended zeros fill the microsecond places that QDateTime cannot supply.
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         QStringLiteral("000");
}

}  // namespace zanvi
