#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class VpnService;

// Pieces both catalogue screens put into their rows.
namespace server_rows {

// One tag of a row: {text, tone}; tone as the theme's Tag names it.
QVariantMap tag(const QString& text, const QString& tone);
// "24 ms" / "24 мс".
QString msText(int ms);
// The service is connected to exactly this entry.
bool isOnline(const VpnService& vpn, const QString& id);

}  // namespace server_rows
}  // namespace zanvi
