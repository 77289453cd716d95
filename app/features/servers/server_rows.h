#pragma once

#include <QString>
#include <QVariantList>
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
// The id of the entry the service is connected to; empty when it is not connected.
QString onlineId(const VpnService& vpn);

// The search text, trimmed and lower-cased, is empty or found in the entry's country, city,
// id (as it is) or shown city name.
bool matches(const VpnServerInfo& server, const QString& search);
// A catalogue row's tags in their order; `latency` is the measured one of a network server.
QVariantList catalogueTags(const VpnServerInfo& server, bool online, std::optional<int> latency);
// An own key's tags in their order; `probed` holds the check's answer once it has run (none
// inside it when the server did not answer).
QVariantList keyTags(const VpnServerInfo& server, bool online,
                     std::optional<std::optional<int>> probed);

}  // namespace server_rows
}  // namespace zanvi
