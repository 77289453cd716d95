#include "app/features/shell/shell_controller.h"

#include <QPointer>

#include <chrono>
#include <utility>

#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/home/connect_flow.h"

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
    case ConnectPhase::core:
      return L::t(QStringLiteral("ядро: xray запущено"), QStringLiteral("core: xray started"));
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
      vpn_(deps.vpn),
      flow_(deps.flow),
      fx_(deps.fx),
      console_(deps.console),
      prefs_(deps.prefs),
      clock_(deps.clock),
      ports_(std::move(ports)) {}

ShellController::~ShellController() {
  dispose();
}

void ShellController::start() {
  if (started_) {
    return;
  }
  started_ = true;
  vpnConnection_ = QObject::connect(&vpn_, &VpnService::changed, this, [this] { onVpnChanged(); });
  if (auto* desktop = qobject_cast<DesktopVlessService*>(&vpn_)) {
    QPointer<ConsoleLog> console(&console_);
    desktop->setOnLog([console](const QString& text, ConsoleTone tone) {
      if (console) {
        console->add(text, tone);
      }
    });
  }
  flowConnection_ =
      QObject::connect(&flow_, &ConnectFlow::changed, this, [this] { onVpnChanged(); });
  // What is found at start is not news: no effect, no line.
  lastState_ = effectiveState();
  onServersChanged();
}

void ShellController::dispose() {
  QObject::disconnect(vpnConnection_);
  QObject::disconnect(flowConnection_);
  keepalive_.reset();
}

VpnConnectionState ShellController::effectiveState() const {
  return flow_.fetchingKey() ? VpnConnectionState::connecting : vpn_.state();
}

ConnectPhase ShellController::effectivePhase() const {
  if (flow_.fetchingKey()) {
    return ConnectPhase::key;
  }
  return vpn_.state() == VpnConnectionState::connecting ? vpn_.phase() : ConnectPhase::none;
}

QString ShellController::sign() const {
  if (const auto server = vpn_.currentServer()) {
    return server->id;
  }
  if (const auto selected = ports_.selectedServer()) {
    return selected->id;
  }
  return QStringLiteral("—");
}

void ShellController::onVpnChanged() {
  const QString id = sign();
  const VpnConnectionState state = effectiveState();
  if (state != lastState_) {
    switch (state) {
      case VpnConnectionState::error: {
        keepalive_.reset();
        fx_.error();
        QString text = vpn_.errorMessage().value_or(QString());
        if (text.isEmpty()) {
          text = flow_.error().value_or(QString());
        }
        if (text.isEmpty()) {
          text = L::t(QStringLiteral("ошибка подключения"), QStringLiteral("connection error"));
        }
        console_.err(text);
        break;
      }
      case VpnConnectionState::connected:
        fx_.connected();
        emit burst();
        console_.ok(
            L::t(QStringLiteral("защита включена · "), QStringLiteral("protection on · ")) + id +
            (vpn_.isRealTunnel() ? QStringLiteral(" · vless")
                                 : L::t(QStringLiteral(" · демо"), QStringLiteral(" · demo"))));
        keepalive_ = clock_.every(kKeepalive, [this] { keepalive(); });
        break;
      case VpnConnectionState::connecting:
        fx_.connecting();
        console_.add(L::t(QStringLiteral("подключение к "), QStringLiteral("connecting to ")) + id);
        break;
      case VpnConnectionState::disconnected:
        keepalive_.reset();
        if (lastState_ == VpnConnectionState::connected) {
          fx_.disconnected();
          console_.warn(L::t(QStringLiteral("защита выключена"), QStringLiteral("protection off")));
        } else if (lastState_ == VpnConnectionState::connecting) {
          fx_.cancelHaptics();
          console_.warn(
              L::t(QStringLiteral("подключение отменено"), QStringLiteral("connection cancelled")));
        }
        break;
    }
  }
  lastState_ = state;

  const ConnectPhase phase = effectivePhase();
  if (phase != lastPhase_ && phase != ConnectPhase::none) {
    console_.add(phaseLine(phase, id));
  }
  lastPhase_ = phase;
  emit changed();
}

void ShellController::keepalive() {
  const VpnSessionStats stats = vpn_.stats();
  console_.add(QStringLiteral("keepalive · ↑") + kb(stats.bytesUp) + QStringLiteral(" ↓") +
               kb(stats.bytesDown));
}

QString ShellController::kb(qint64 bytes) {
  if (bytes > 1048575) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QLatin1Char('M');
  }
  return QString::number(qRound64(double(bytes) / 1024.0)) + QLatin1Char('K');
}

void ShellController::onServersChanged() {
  const std::optional<QDateTime> refreshedAt = ports_.serversRefreshedAt();
  if (!refreshedAt || refreshedAt == lastServersRefresh_) {
    return;
  }
  lastServersRefresh_ = refreshedAt;
  console_.add(L::t(QStringLiteral("серверы: %1 в сети Zanvi, %2 скоро"),
                    QStringLiteral("servers: %1 on the Zanvi network, %2 coming soon"))
                   .arg(ports_.networkServerCount())
                   .arg(ports_.demoServerCount()));
}

void ShellController::onAuthChanged() {
  if (ports_.signedIn()) {
    ports_.probeLatencies();
  }
}

void ShellController::onResumed() {
  if (ports_.signedIn()) {
    ports_.refetchAccount();
  }
  const std::optional<QDateTime> refreshedAt = ports_.serversRefreshedAt();
  if (!ports_.serversFresh() || !refreshedAt ||
      refreshedAt->secsTo(clock_.now()) > kServersStaleSeconds) {
    ports_.refreshServers();
  }
}

QCoro::Task<void> ShellController::maybeAutoConnect(ViewContextPtr view) {
  if (autoConnectTried_ || !view || !view->mounted()) {
    co_return;
  }
  autoConnectTried_ = true;
  const std::optional<VpnServerInfo> server = ports_.selectedServer();
  if (!prefs_.autoConnect() || !ports_.signedIn() || !server || !server->real) {
    co_return;
  }
  co_await flow_.start(std::move(view), *server);
}

}  // namespace zanvi
