#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvi {

// An ISO 8601 date or date-time ("2026-01-31", "2026-01-31T10:00:00.123456Z", with a space in
// place of the "T", any number of fraction digits, an optional zone). None when unreadable.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// Local time without zone and with six fraction digits: "2026-01-31T10:00:00.123000".
QString localIsoText(const QDateTime& time);

}  // namespace zanvi
