#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class VpnService;

// One tag of a row; its tone as the theme's Tag names it ("outline", "solid", "red"…).
struct RowTag {
  Q_GADGET
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QString tone MEMBER tone)

 public:
  QString text;
  QString tone;
};

// Pieces both catalogue screens put into their rows.
namespace server_rows {

// A RowTag as the row lists hold it.
QVariant tag(const QString& text, const QString& tone);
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
