#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "app/core/vpn/vpn_service.h"

namespace zanvi {

class DemoVpnService;
class DesktopVlessService;

// The one VpnService the rest of the app sees, in front of the real service and the demo.
// Each connect goes to the demo when the request is a demo (no link, or an entry whose `real`
// is false) and to the real service otherwise; that service becomes the active one, whose values
// this object shows and whose changes it passes on. A connect that moves to the other service
// first drops the one before without telling the host, just as a connect over a running one
// does. Disconnect goes to the active service, delay measurements to the real one, and the real
// one's console lines come out of this object's log sink.
class VpnSwitch : public VpnService {
  Q_OBJECT

 public:
  VpnSwitch(DesktopVlessService& real, DemoVpnService& demo, QObject* parent = nullptr);
  ~VpnSwitch() override;

  VpnConnectionState state() const override { return active().state(); }
  ConnectPhase phase() const override { return active().phase(); }
  std::optional<VpnServerInfo> currentServer() const override { return active().currentServer(); }
  std::optional<QString> errorMessage() const override { return active().errorMessage(); }
  VpnSessionStats stats() const override { return active().stats(); }
  bool isRealTunnel() const override { return active().isRealTunnel(); }
  bool tunnelActive() const override { return active().tunnelActive(); }
  std::optional<QString> exitText() const override { return active().exitText(); }
  // The block is the real service's, whichever service runs now.
  bool internetBlocked() const override;
  QCoro::Task<bool> liftBlock() override;

  QCoro::Task<void> connect(ConnectRequest request) override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<std::optional<int>> measureDelay(QString link) override;
  void dispose() override;

 private:
  const VpnService& active() const;
  VpnService& active();

  DesktopVlessService& _real;
  DemoVpnService& _demo;
  bool _demoActive = false;
};

}  // namespace zanvi
