#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "app/core/vpn/console_log.h"
#include "app/core/vpn/vpn_models.h"
#include "engine/routing_rules.h"

namespace zanvi {

// One connect: the entry, its share link and how the connection routes traffic. Without a
// link, or for an entry whose `real` is false, the connect is a demo and the rest is unused.
struct ConnectRequest {
  VpnServerInfo server{};
  std::optional<QString> link{};
  bool tunnelPreference = true;  // all traffic through the tunnel service; false: system proxy
  DomainRoutingRule routingRule{};
  // Full-tunnel mode: keep the internet blocked if the connection drops (the service's block,
  // lifted by a disconnect); with `killSwitchLan`, the local network stays reachable.
  bool killSwitch = false;
  bool killSwitchLan = false;

  bool demo() const { return !link || !server.real; }
};

// The abstract VPN service the screens drive a connection through. Observable: `changed()` is
// emitted synchronously after every change of any value below. Implementations that call
// QObject::connect must qualify it, since `connect` here hides it.
class VpnService : public QObject {
  Q_OBJECT
  Q_PROPERTY(zanvi::vpn_enums::VpnConnectionState state READ state NOTIFY changed)
  Q_PROPERTY(zanvi::vpn_enums::ConnectPhase phase READ phase NOTIFY changed)
  Q_PROPERTY(QVariant currentServer READ currentServerValue NOTIFY changed)  // null when none
  Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)      // empty when none
  Q_PROPERTY(zanvi::VpnSessionStats stats READ stats NOTIFY changed)
  Q_PROPERTY(bool isRealTunnel READ isRealTunnel NOTIFY changed)
  Q_PROPERTY(bool tunnelActive READ tunnelActive NOTIFY changed)
  Q_PROPERTY(QString exitText READ exitTextValue NOTIFY changed)  // empty when none
  Q_PROPERTY(bool internetBlocked READ internetBlocked NOTIFY changed)

 public:
  // Receives the service's console lines: the core's log, the tunnel check's verdicts.
  using LogSink = std::function<void(const QString& text, ConsoleTone tone)>;

  using QObject::QObject;
  ~VpnService() override = default;

  virtual VpnConnectionState state() const = 0;
  // `none` unless the state is `connecting`.
  virtual ConnectPhase phase() const = 0;
  // The entry being connected or connected.
  virtual std::optional<VpnServerInfo> currentServer() const = 0;
  // The last failure, in the user's language.
  virtual std::optional<QString> errorMessage() const = 0;
  // The zero snapshot unless the state is `connected`.
  virtual VpnSessionStats stats() const = 0;
  // True while a real (non-demo) connection is connected.
  virtual bool isRealTunnel() const = 0;
  // True while a real connection sends all traffic through the tunnel service (not the proxy).
  virtual bool tunnelActive() const = 0;
  // Where traffic leaves, as the tunnel check saw it ("198.51.100.4 · DE"); none until the check
  // has passed, and for demos.
  virtual std::optional<QString> exitText() const = 0;

  // The VPN dropped and the kill switch keeps the internet blocked until a connect or a
  // disconnect (shown with state `error`).
  virtual bool internetBlocked() const { return false; }
  // Lifts a kill switch's block without touching a connection (the switch was turned off);
  // false when a block may remain.
  virtual QCoro::Task<bool> liftBlock() { co_return true; }

  // Connects as `request` says; a demo request runs a demo. Never throws: a failure ends in
  // state `error` with `errorMessage` set.
  virtual QCoro::Task<void> connect(ConnectRequest request) = 0;
  // Always ends in `disconnected`.
  virtual QCoro::Task<void> disconnect() = 0;
  // TCP connect time in ms to the server named in `link`; none when the link cannot be parsed
  // or the server does not answer.
  virtual QCoro::Task<std::optional<int>> measureDelay(QString link) = 0;
  // Stops the service's timers.
  virtual void dispose() = 0;

  // Up, but the tunnel check has not yet shown that traffic flows: nothing claims protection
  // before then, so a key that turns out dead never looks protected.
  bool checking() const {
    return state() == VpnConnectionState::connected && isRealTunnel() && !exitText();
  }
  // The state as the screens and the narration tell it: connecting until the check has passed.
  VpnConnectionState shownState() const {
    return checking() ? VpnConnectionState::connecting : state();
  }

  QVariant currentServerValue() const;
  QString errorMessageText() const { return errorMessage().value_or(QString()); }
  QString exitTextValue() const { return exitText().value_or(QString()); }

  void setOnLog(LogSink sink) { _onLog = std::move(sink); }

 signals:
  void changed();

 protected:
  void log(const QString& text, ConsoleTone tone) const {
    if (_onLog) {
      _onLog(text, tone);
    }
  }

 private:
  LogSink _onLog;
};

}  // namespace zanvi
