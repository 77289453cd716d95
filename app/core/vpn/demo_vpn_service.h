#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "app/core/clock.h"
#include "app/core/vpn/vpn_service.h"

namespace zanvi {

// The demo connection: the phases, the timer and growing traffic totals of a connection, run
// on the clock alone. Nothing leaves the device and the host is never asked.
class DemoVpnService : public VpnService {
  Q_OBJECT

 public:
  // `seed` picks the made-up address each connection shows.
  explicit DemoVpnService(Clock& clock, std::uint32_t seed = std::random_device{}(),
                          QObject* parent = nullptr);

  VpnConnectionState state() const override { return _state; }
  ConnectPhase phase() const override;
  std::optional<VpnServerInfo> currentServer() const override { return _currentServer; }
  std::optional<QString> errorMessage() const override { return std::nullopt; }  // never fails
  VpnSessionStats stats() const override;
  bool isRealTunnel() const override { return false; }
  bool tunnelActive() const override { return false; }
  std::optional<QString> exitText() const override { return std::nullopt; }

  // Only the request's entry is used.
  QCoro::Task<void> connect(ConnectRequest request) override;
  QCoro::Task<void> disconnect() override;
  // There is nothing to measure: always none.
  QCoro::Task<std::optional<int>> measureDelay(QString link) override;
  void dispose() override;

  // Drops the connection under way or up without a change report: a connect of another
  // service takes over from here.
  void abandon();

 private:
  QCoro::Task<void> run(std::uint64_t attempt);
  void forget();
  void setPhase(ConnectPhase phase);

  Clock& _clock;
  std::mt19937 _random;
  VpnConnectionState _state = VpnConnectionState::disconnected;
  ConnectPhase _phase = ConnectPhase::none;
  std::optional<VpnServerInfo> _currentServer;
  std::optional<QDateTime> _connectedAt;
  QString _address;
  std::uint64_t _attempt = 0;  // moves on with every connect and disconnect
  std::unique_ptr<Clock::Ticker> _tick;
};

}  // namespace zanvi
