#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

#include "app/core/vpn/desktop_channel.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi {

// The host's auxiliary methods that do not belong to a running connection. Replies are read
// leniently (missing or null gives the default); a value of the wrong kind throws
// DesktopReplyTypeError.
class DesktopBridge {
 public:
  explicit DesktopBridge(DesktopChannel& channel) : _channel(channel) {}

  // TCP connect time in ms through the host; none on any failure.
  QCoro::Task<std::optional<int>> probe(QString host, int port);
  QCoro::Task<HelperStatus> helperStatus();
  // Errors of the installation (code "helper_failed") reach the caller as DesktopChannelError.
  QCoro::Task<HelperStatus> installHelper();
  QCoro::Task<NetworkCheck> networkCheck();

  // Where the host writes the proxy core's output.
  static QString coreLogPath();
  static QUrl coreLogUri();

 private:
  DesktopChannel& _channel;
};

}  // namespace zanvi
