#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/clock.h"
#include "app/core/ui/view_context.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class AppFx;
class AppPrefs;
class ConnectFlow;
class ConsoleLog;
class VpnService;

// The main shell's reactions to the connection as a whole: one effect and one console line per
// real change of state or phase, the keepalive line while connected, the auto-connect after
// start, the server-list announcement and the refresh when the window is resumed. The shell
// view owns one; what it draws comes from the presenters.
class ShellController : public QObject {
  Q_OBJECT

 public:
  // The account and catalogue facts the shell reads, and what it asks of them.
  struct Ports {
    std::function<bool()> signedIn;
    std::function<std::optional<VpnServerInfo>()> selectedServer;
    std::function<std::optional<QDateTime>()> serversRefreshedAt;  // last successful refresh
    std::function<bool()> serversFresh;                            // a list arrived during this run
    std::function<int()> networkServerCount;
    std::function<int()> demoServerCount;
    std::function<void()> probeLatencies;
    std::function<void()> refreshServers;
    std::function<void()> refetchAccount;
  };

  struct Deps {
    VpnService& vpn;
    ConnectFlow& flow;
    AppFx& fx;
    ConsoleLog& console;
    AppPrefs& prefs;
    Clock& clock;
  };

  ShellController(Deps deps, Ports ports, QObject* parent = nullptr);
  ~ShellController() override;

  // Subscribes to the service and the flow, installs the console as the controller's log, takes
  // the current state as seen (so it plays nothing) and announces the server list. Once.
  void start();
  // Stops the keepalive and every subscription of start().
  void dispose();

  // The service's state and phase, with the flow's own while it prepares a connection.
  VpnConnectionState effectiveState() const;
  ConnectPhase effectivePhase() const;

  // After the first frame: connects to the selected server once, when auto-connect is on, the
  // user is signed in and the server is real. Does nothing once `view` is gone.
  QCoro::Task<void> maybeAutoConnect(ViewContextPtr view);
  void onVpnChanged();
  void onServersChanged();
  void onAuthChanged();
  // The window came back to the foreground.
  void onResumed();

  // 0 → "0K", 1048575 → "1024K", 1048576 → "1.0M".
  static QString kb(qint64 bytes);

 signals:
  // The connection just came up: the edge glow flashes.
  void burst();

 private:
  QString sign() const;
  void keepalive();

  VpnService& _vpn;
  ConnectFlow& _flow;
  AppFx& _fx;
  ConsoleLog& _console;
  AppPrefs& _prefs;
  Clock& _clock;
  Ports _ports;

  bool _started = false;
  VpnConnectionState _lastState = VpnConnectionState::disconnected;
  ConnectPhase _lastPhase = ConnectPhase::none;
  std::optional<QDateTime> _lastServersRefresh;
  std::unique_ptr<Clock::Ticker> _keepalive;
  bool _autoConnectTried = false;
  QMetaObject::Connection _vpnConnection;
  QMetaObject::Connection _flowConnection;
};

}  // namespace zanvi
