/*
 * Wraps the optional server for QML, where a null QVariant means none.
 */
#include "app/core/vpn/vpn_service.h"

namespace zanvi {

QVariant VpnService::currentServerValue() const {
  const auto server = currentServer();
  return server ? QVariant::fromValue(*server) : QVariant();
}

}  // namespace zanvi
