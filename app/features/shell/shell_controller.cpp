/*
 * Follows the VPN service and the connect flow and turns their changes into effects, console lines
 * and a periodic traffic line. start() connects both changed() signals to onVpnChanged(), which
 * compares the merged state and phase with the last ones seen and reacts only to a difference. The
 * remaining handlers are called from outside on server, account and resume events and work through
 * the ports. maybeAutoConnect() makes at most one connection attempt per controller.
 */
#include "app/features/shell/shell_controller.h"

#include <QPointer>

#include <chrono>
#include <utility>

#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/home/connect_flow.h"
#include "core_launch/core_program.h"

namespace zanvi {

using namespace std::chrono_literals;

namespace {

constexpr auto kKeepalive = 20s;
constexpr qint64 kServersStaleSeconds = 600;

QString phaseLine(ConnectPhase phase, const QString& sign) {
  switch (phase) {
    case ConnectPhase::key:
      return L::t(QStringLiteral("ключ: запрос /vpn/link · "),
                  QStringLiteral("key: requesting /vpn/link · ")) +
             sign;
    case ConnectPhase::permission:
      return L::t(QStringLiteral("доступ: vpn-профиль"), QStringLiteral("access: vpn profile"));
    case ConnectPhase::core: {
      // Said as the core is being started: the host's answer, or its failure, comes after.
      const QString program =
          QString::fromLatin1(core::kCoreName.data(), qsizetype(core::kCoreName.size()));
      return L::t(QStringLiteral("ядро: запуск %1"), QStringLiteral("core: starting %1"))
          .arg(program);
    }
    case ConnectPhase::handshake:
      return L::t(QStringLiteral("сцепка: "), QStringLiteral("latching: ")) + sign +
             QStringLiteral(" …");
    case ConnectPhase::none:
      break;
  }
  return {};
}

}  // namespace

ShellController::ShellController(Deps deps, Ports ports, QObject* parent)
    : QObject(parent),
      _vpn(deps.vpn),
      _flow(deps.flow),
      _fx(deps.fx),
      _console(deps.console),
      _prefs(deps.prefs),
      _clock(deps.clock),
      _ports(std::move(ports)) {}

ShellController::~ShellController() {
  dispose();
}

void ShellController::start() {
  if (_started) {
    return;
  }
  _started = true;
  _vpnConnection = QObject::connect(&_vpn, &VpnService::changed, this, [this] { onVpnChanged(); });
  // dispose() does not take this callback back from the service, so it tracks the console through
  // a QPointer and drops lines once the console is gone.
  QPointer<ConsoleLog> console(&_console);
  _vpn.setOnLog([console](const QString& text, ConsoleTone tone) {
    if (console) {
      console->add(text, tone);
    }
  });
  _flowConnection =
      QObject::connect(&_flow, &ConnectFlow::changed, this, [this] { onVpnChanged(); });
  // What is found at start is not news: no effect, no line.
  _lastState = effectiveState();
  // Announces a server list that was refreshed before start(); with no refresh yet it prints
  // nothing.
  onServersChanged();
}

void ShellController::dispose() {
  QObject::disconnect(_vpnConnection);
  QObject::disconnect(_flowConnection);
  _keepalive.reset();
}

VpnConnectionState ShellController::effectiveState() const {
  // Fetching the key happens in the flow, outside the VPN service's own state, so it is presented
  // as connecting here.
  return _flow.fetchingKey() ? VpnConnectionState::connecting : _vpn.shownState();
}

ConnectPhase ShellController::effectivePhase() const {
  if (_flow.fetchingKey()) {
    return ConnectPhase::key;
  }
  // The service's phase counts only while it is connecting, so a phase left from an earlier
  // attempt is not reported.
  return _vpn.state() == VpnConnectionState::connecting ? _vpn.phase() : ConnectPhase::none;
}

QString ShellController::sign() const {
  // The server in use wins over the selection, since the user may select another one during a
  // connection. The dash stands in when there is neither.
  if (const auto server = _vpn.currentServer()) {
    return server->id;
  }
  if (const auto selected = _ports.selectedServer()) {
    return selected->id;
  }
  return QStringLiteral("—");
}

void ShellController::onVpnChanged() {
  const QString id = sign();
  const VpnConnectionState state = effectiveState();
  // Both sources can notify without a change of state, so comparing with `_lastState` gives one
  // effect and one line per transition.
  if (state != _lastState) {
    switch (state) {
      case VpnConnectionState::error: {
        _keepalive.reset();
        _fx.error();
        // The text comes from the service first, then from the flow, and falls back to a generic
        // message, so the console line is not blank.
        QString text = _vpn.errorMessage().value_or(QString());
        if (text.isEmpty()) {
          text = _flow.error().value_or(QString());
        }
        if (text.isEmpty()) {
          text = L::t(QStringLiteral("ошибка подключения"), QStringLiteral("connection error"));
        }
        _console.err(text);
        break;
      }
      case VpnConnectionState::connected:
        _fx.connected();
        emit burst();
        _console.ok(
            L::t(QStringLiteral("защита включена · "), QStringLiteral("protection on · ")) + id +
            (_vpn.isRealTunnel() ? QStringLiteral(" · vless")
                                 : L::t(QStringLiteral(" · демо"), QStringLiteral(" · demo"))));
        // Assigning replaces any earlier timer. The handle is reset on error, on disconnection and
        // in dispose().
        _keepalive = _clock.every(kKeepalive, [this] { keepalive(); });
        break;
      case VpnConnectionState::connecting:
        _fx.connecting();
        _console.add(L::t(QStringLiteral("подключение к "), QStringLiteral("connecting to ")) + id);
        break;
      case VpnConnectionState::disconnected:
        _keepalive.reset();
        // The previous state picks the message: leaving connected means protection went off,
        // leaving connecting means a cancelled attempt. Going from error to disconnected adds
        // neither an effect nor a line.
        if (_lastState == VpnConnectionState::connected) {
          _fx.disconnected();
          _console.warn(L::t(QStringLiteral("защита выключена"), QStringLiteral("protection off")));
        } else if (_lastState == VpnConnectionState::connecting) {
          _fx.cancelHaptics();
          _console.warn(
              L::t(QStringLiteral("подключение отменено"), QStringLiteral("connection cancelled")));
        }
        break;
    }
  }
  _lastState = state;

  const ConnectPhase phase = effectivePhase();
  // Each new phase is logged once. Passing through none prints nothing but still updates
  // `_lastPhase`, so the next attempt logs its first phase again even if it is the same one.
  if (phase != _lastPhase && phase != ConnectPhase::none) {
    _console.add(phaseLine(phase, id));
  }
  _lastPhase = phase;
}

void ShellController::keepalive() {
  const VpnSessionStats stats = _vpn.stats();
  _console.add(QStringLiteral("keepalive · ↑") + kb(stats.bytesUp) + QStringLiteral(" ↓") +
               kb(stats.bytesDown));
}

QString ShellController::kb(qint64 bytes) {
  // Switches to megabytes from 1048576 bytes, which gives "1.0M"; one byte less rounds to "1024K".
  // Kilobytes are rounded to whole numbers, so 1536 bytes gives "2K".
  if (bytes > 1048575) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QLatin1Char('M');
  }
  return QString::number(qRound64(double(bytes) / 1024.0)) + QLatin1Char('K');
}

void ShellController::onServersChanged() {
  const std::optional<QDateTime> refreshedAt = _ports.serversRefreshedAt();
  // An unchanged refresh time means this change was about something else, such as latencies or a
  // selection, so the line is printed once per refresh.
  if (!refreshedAt || refreshedAt == _lastServersRefresh) {
    return;
  }
  _lastServersRefresh = refreshedAt;
  _console.add(L::t(QStringLiteral("серверы: %1 в сети Zanvi, %2 скоро"),
                    QStringLiteral("servers: %1 on the Zanvi network, %2 coming soon"))
                   .arg(_ports.networkServerCount())
                   .arg(_ports.demoServerCount()));
}

void ShellController::onAuthChanged() {
  if (_ports.signedIn()) {
    _ports.probeLatencies();
  }
}

void ShellController::onResumed() {
  if (_ports.signedIn()) {
    _ports.refetchAccount();
  }
  const std::optional<QDateTime> refreshedAt = _ports.serversRefreshedAt();
  // Refreshes when the list is not marked fresh, has no refresh time, or is more than ten minutes
  // old: at exactly 600 seconds it is kept, at 601 it is fetched again.
  if (!_ports.serversFresh() || !refreshedAt ||
      refreshedAt->secsTo(_clock.now()) > kServersStaleSeconds) {
    _ports.refreshServers();
  }
}

QCoro::Task<void> ShellController::maybeAutoConnect(ViewContextPtr view) {
  if (_autoConnectTried || !view || !view->mounted()) {
    co_return;
  }
  // Set only once a mounted view is given, so an earlier call without one does not use up the
  // attempt. It comes before the checks below, so a start while signed out does use it up, and
  // signing in later will not connect by itself.
  _autoConnectTried = true;
  const std::optional<VpnServerInfo> server = _ports.selectedServer();
  // `real` is required so that a demo selection never starts a connection unasked.
  if (!_prefs.autoConnect() || !_ports.signedIn() || !server || !server->real) {
    co_return;
  }
  co_await _flow.start(std::move(view), *server);
}

}  // namespace zanvi
