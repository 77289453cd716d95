#include "app/features/servers/server_rows.h"

#include "app/core/l10n/l.h"
#include "app/core/vpn/vpn_service.h"

namespace zanvi::server_rows {

QVariantMap tag(const QString& text, const QString& tone) {
  return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("tone"), tone}};
}

QString msText(int ms) {
  return QString::number(ms) + L::t(QStringLiteral(" мс"), QStringLiteral(" ms"));
}

bool isOnline(const VpnService& vpn, const QString& id) {
  if (vpn.state() != VpnConnectionState::connected) {
    return false;
  }
  const std::optional<VpnServerInfo> current = vpn.currentServer();
  return current && current->id == id;
}

}  // namespace zanvi::server_rows
