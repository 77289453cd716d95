#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "app/core/clock.h"
#include "app/core/ui/ui_ports.h"
#include "app/core/vpn/vpn_models.h"
#include "app/core/vpn/vpn_service.h"
#include "engine/routing_rules.h"

namespace zanvi {

class AppFx;
class AppPrefs;
class ConsoleLog;
class DesktopBridge;
class NavState;

// What the network diagnosis concluded when the backend could not be reached.
enum class NetworkVerdict { normal, vpnOrAbroad, partial, whitelist, noInternet };

// What the big connect button runs: demo, own key or network server; the host's network check,
// the tunnel service, the routing rule, the share link from the backend, then the controller's
// connect. Talks to the user through sheets and short messages, and to the console.
class ConnectFlow : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool fetchingKey READ fetchingKey NOTIFY changed)
  Q_PROPERTY(bool busy READ fetchingKey NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)  // empty when none

 public:
  // The parts of the account, catalogue and network diagnosis the flow needs.
  struct Ports {
    std::function<bool()> signedIn;
    // The share link of a network server; throws AuthRequiredException,
    // PaidPlanRequiredException or another failure.
    std::function<QCoro::Task<QString>(QString serverId)> fetchLink;
    std::function<std::optional<VpnServerInfo>()> firstDemoServer;
    std::function<void(const VpnServerInfo&)> selectServer;
    // Tags of the blocked-site rule sets that cannot be fetched now.
    std::function<QCoro::Task<QStringList>()> missingRuleSets;
    // The network probe (6 s per target); none when the probe itself failed.
    std::function<QCoro::Task<std::optional<NetworkVerdict>>()> diagnoseNetwork;
    QString blockListSource;  // named in the console for the blocked-sites route
  };

  struct Deps {
    VpnService& vpn;
    DesktopBridge& bridge;
    AppPrefs& prefs;
    AppFx& fx;
    ConsoleLog& console;
    NavState& nav;
    UiPorts& ui;
    Clock& clock;
  };

  ConnectFlow(Deps deps, Ports ports, QObject* parent = nullptr);

  bool fetchingKey() const { return _fetchingKey; }
  const std::optional<QString>& error() const { return _error; }
  QString errorText() const { return _error.value_or(QString()); }

  // Only failures of the host's helper-status or network-check calls, or an unexpected failure
  // while installing the service, reach the caller.
  QCoro::Task<void> start(ViewContextPtr view, VpnServerInfo server);
  QCoro::Task<void> stop(ViewContextPtr view);
  Q_INVOKABLE void clearError();
  // True: the service is ready; false: the user chose proxy mode; none: neither.
  QCoro::Task<std::optional<bool>> ensureHelper(ViewContextPtr view);

 signals:
  void changed();

 private:
  QCoro::Task<void> startNetworkServer(ViewContextPtr view, VpnServerInfo server);
  QCoro::Task<void> startAsGuest(ViewContextPtr view, VpnServerInfo server);
  // The request for `server` without its link: the routing the settings ask for, after the
  // checks; none when the user gave up on the way.
  QCoro::Task<std::optional<ConnectRequest>> prepare(ViewContextPtr view, VpnServerInfo server);
  QCoro::Task<DomainRoutingRule> resolveRule(DomainRoutingRule rule);
  QCoro::Task<void> connectWith(ConnectRequest request);
  QCoro::Task<bool> ruleSetsFailed(QDateTime since);
  QCoro::Task<void> diagnose();
  void applyVerdict(NetworkVerdict verdict);

  VpnService& _vpn;
  DesktopBridge& _bridge;
  AppPrefs& _prefs;
  AppFx& _fx;
  ConsoleLog& _console;
  NavState& _nav;
  UiPorts& _ui;
  Clock& _clock;
  Ports _ports;

  bool _fetchingKey = false;
  bool _cancelled = false;
  std::optional<QString> _error;
};

}  // namespace zanvi
