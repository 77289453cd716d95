#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/clock.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/core_log_faults.h"
#include "app/core/vpn/desktop_bridge.h"
#include "app/core/vpn/desktop_channel.h"
#include "app/core/vpn/tunnel_check.h"
#include "app/core/vpn/vpn_service.h"

namespace zanvi {

// The desktop tunnel controller: real connections through the host's channel, the check that
// traffic flows, traffic totals and the host's events about the core. Demos are DemoVpnService's;
// VpnSwitch sends this service only requests with a link (one without fails as an unusable link).
class DesktopVlessService : public VpnService {
  Q_OBJECT

 public:
  // Runs the tunnel check, through the local proxy core or direct.
  using TunnelChecker = std::function<QCoro::Task<TunnelCheck>(std::optional<ProxyEndpoint>)>;
  // The first address of a host name, or none (no answer, failure or time limit).
  using NameResolver = std::function<QCoro::Task<std::optional<QString>>(QString host)>;

  struct Ports {
    // Default: checkTunnel() with TunnelCheckTargets::of(BuildSettings::defaults()).
    TunnelChecker checkTunnel;
    NameResolver resolve;  // default: resolveHostName() with a 5 s limit
  };

  DesktopVlessService(DesktopChannel& channel, DesktopBridge& bridge, Clock& clock,
                      std::string ruleSetBase, Ports ports, QObject* parent = nullptr);
  ~DesktopVlessService() override;

  VpnConnectionState state() const override { return _state; }
  ConnectPhase phase() const override;
  std::optional<VpnServerInfo> currentServer() const override { return _currentServer; }
  std::optional<QString> errorMessage() const override { return _errorMessage; }
  VpnSessionStats stats() const override;
  bool isRealTunnel() const override;
  bool tunnelActive() const override;
  std::optional<QString> exitText() const override { return _exitText; }
  bool internetBlocked() const override { return _blocked; }
  QCoro::Task<bool> liftBlock() override;

  QCoro::Task<void> connect(ConnectRequest request) override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<std::optional<int>> measureDelay(QString link) override;
  void dispose() override;

  // Drops the connection under way or up without a word to the host or a change report: a
  // connect of another service takes over from here.
  void abandon();

  // Asks the host whether the service still blocks the internet from an earlier run (the app
  // crashed or was killed with the kill switch on); if so, and nothing else happened meanwhile,
  // shows the blocked state.
  QCoro::Task<void> findBlock();

  // The host's error reply of "connect" in the user's language.
  static QString humanize(const std::string& code, const std::string& message);

 private:
  bool isCurrent(std::uint64_t attempt) const {
    return _state == VpnConnectionState::connecting && _attempt == attempt;
  }
  bool stillConnected(std::uint64_t attempt) const {
    return _state == VpnConnectionState::connected && _attempt == attempt && _connectedAt;
  }
  QCoro::Task<void> connectReal(std::uint64_t attempt, ConnectRequest request);
  QCoro::Task<void> verify(std::uint64_t attempt);
  QCoro::Task<TunnelCheck> probeTunnel();
  QCoro::Task<std::optional<QString>> resolveServer(const QString& link);
  QCoro::Task<void> pollStats();
  QCoro::Task<void> failAndStop(QString text);
  void startTick();
  void onHostEvent(const std::string& method, const channel::Value& arg);
  void onCoreLog(const QString& line);
  // Takes the lines of a crash report: its head is said, the rest of the dump is not.
  bool readCrashLine(const QString& line);
  void diagnose(const QString& line);
  // The failure text after the last failed check, by the cause the core's log gave.
  QString failedCheckText(TunnelCheckMiss miss);
  void fail(QString text);
  // The connection dropped: with the kill switch the service keeps the internet blocked.
  void dropped(std::optional<QString> text);
  // After a failed connect with the kill switch: the block may be up, from this start or an
  // earlier drop; the service says.
  QCoro::Task<void> showBlockAfterFailure(std::uint64_t attempt);
  void setPhase(ConnectPhase phase);

  DesktopChannel& _channel;
  DesktopBridge& _bridge;
  Clock& _clock;
  std::string _ruleSetBase;
  Ports _ports;

  VpnConnectionState _state = VpnConnectionState::disconnected;
  ConnectPhase _phase = ConnectPhase::none;
  std::optional<VpnServerInfo> _currentServer;
  std::optional<QString> _errorMessage;
  std::optional<QDateTime> _connectedAt;
  std::uint64_t _attempt = 0;  // moves on with every connect and disconnect
  bool _realConnection = false;
  bool _tunnelActive = false;
  bool _stopping = false;
  bool _killSwitch = false;  // the current (or last) connection asked for the kill switch
  bool _blocked = false;     // the service blocks the internet after a drop
  std::optional<QString> _exitText;
  qint64 _bytesUp = 0;
  qint64 _bytesDown = 0;
  bool _statsInFlight = false;
  int _dialFailures = 0;
  std::optional<CoreLogFault> _fault;  // the first cause the core's log gave, since the connect
  // The head of a crashing core's report: its first line and the first frame with its place.
  struct CrashReport {
    QString header;
    QString frame;
    QString location;
    QString summary() const;
  };
  std::optional<CrashReport> _crash;
  std::unique_ptr<Clock::Ticker> _tick;
};

// The first address of `host` by the system's resolver, or none when it gives nothing, fails
// or takes longer than `limit` on `clock`.
QCoro::Task<std::optional<QString>> resolveHostName(Clock& clock, QString host,
                                                    std::chrono::milliseconds limit);

}  // namespace zanvi
