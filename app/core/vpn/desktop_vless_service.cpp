/*
 * Runs the real connection through the host channel and keeps the state the views read. connect
 * clears what the previous attempt left and enters connectReal, which resolves the server, builds
 * the configuration, asks the host to start and lets verify check the traffic. Host events feed
 * the console, the fault and crash records and the handling of drops. Coroutines guard their waits
 * with a QPointer and, where a newer action could have taken over, with the attempt number. With
 * the kill switch on, a failure can leave the internet blocked until the host confirms a lift.
 */
#include "app/core/vpn/desktop_vless_service.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

#include <exception>
#include <utility>

#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/core/one_shot.h"
#include "app/core/vpn/fault_texts.h"
#include "channel/desktop_vless_protocol.h"
#include "core_launch/core_program.h"
#include "core_launch/log_tail.h"
#include "engine/build_settings.h"
#include "engine/key_parser.h"
#include "engine/singbox_config_builder.h"

namespace zanvi {

using namespace std::chrono_literals;
namespace method = channel::desktop_vless::method;
namespace event = channel::desktop_vless::event;
using channel::desktop_vless::ErrorCode;

namespace {

constexpr auto kVerifyDelay = 800ms;
// Added to kVerifyDelay, this puts the second check at least 3.8 s after the connection is shown
// as up, plus the time the first check took.
constexpr auto kVerifyRetryDelay = 3s;
// After the last failed check, before the failure text is chosen: the host forwards the core's
// log once a second, and the failed dials of that check are what tells a dead key server.
constexpr auto kCoreLogSettle = 1500ms;
constexpr auto kResolveLimit = 5s;

QString fromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Takes both integer widths and widens them to qint64; a value of another kind gives none, and
// each caller decides what that means.
std::optional<qint64> wholeNumber(const channel::Value& value) {
  if (const auto* i = value.as<std::int32_t>()) {
    return *i;
  }
  if (const auto* i = value.as<std::int64_t>()) {
    return *i;
  }
  return std::nullopt;
}

// Matches the leading date and time, with an optional zone offset before them and the spaces
// after. The console stamps its entries itself, so the core's stamp would show the time twice. The
// pattern is static and so compiled once.
const QRegularExpression& logStampPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]\d{4} )?\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\s+)"));
  return pattern;
}

// Texts and argument maps are built outside the coroutines: GCC 12 rejects braced literals
// (QStringLiteral among them) inside coroutine bodies.
void diag(const char* prefix, const std::string& detail) {
  diagnostic(QString::fromUtf8(prefix) + fromUtf8(detail));
}

channel::Value connectArguments(const std::string& config, bool tunnel, bool killSwitch,
                                bool killSwitchLan) {
  return channel::ValueMap{{"config", config},
                           {"tunnel", tunnel},
                           {std::string(channel::desktop_vless::kKillSwitchArg), killSwitch},
                           {std::string(channel::desktop_vless::kKillSwitchLanArg), killSwitchLan}};
}

QString blockedText() {
  return L::t(QStringLiteral("VPN отключился — интернет заблокирован, пока вы не переподключитесь "
                             "или не отключитесь"),
              QStringLiteral("The VPN dropped — internet is blocked until you reconnect or "
                             "disconnect"));
}

QString notLiftedText() {
  return L::t(QStringLiteral("Не удалось снять блокировку интернета. Перезагрузите компьютер — "
                             "блокировка не переживает перезагрузку."),
              QStringLiteral("Could not lift the internet block. Restart the computer — the "
                             "block does not survive a restart."));
}

QString coreNotStartedText() {
  return L::t(QStringLiteral("Не удалось запустить ядро."),
              QStringLiteral("Could not start the core."));
}

QString notLinkedText() {
  return L::t(QStringLiteral("Нативный модуль desktop_vless не подключён — см. "
                             "DESKTOP_WINDOWS_SETUP.md."),
              QStringLiteral("The desktop_vless native module is not linked — see "
                             "DESKTOP_WINDOWS_SETUP.md."));
}

QString couldNotConnectText(const std::string& why) {
  return L::t(QStringLiteral("Не удалось подключиться: "), QStringLiteral("Could not connect: ")) +
         fromUtf8(why);
}

QString modeLine(bool tunnel, const std::optional<QString>& serverAddress) {
  if (!tunnel) {
    return L::t(QStringLiteral("системный прокси: 127.0.0.1:20808"),
                QStringLiteral("system proxy: 127.0.0.1:20808"));
  }
  QString line = L::t(QStringLiteral("туннель: весь трафик через службу Zanvi VPN"),
                      QStringLiteral("tunnel: all traffic via the Zanvi VPN service"));
  if (serverAddress) {
    line += L::t(QStringLiteral(" · сервер "), QStringLiteral(" · server ")) + *serverAddress;
  }
  return line;
}

QString checkRetryLine() {
  return L::t(QStringLiteral("проверка: ответа нет, пробуем ещё раз"),
              QStringLiteral("check: no answer, trying once more"));
}

QString checkOkLine(const QString& exit) {
  return L::t(QStringLiteral("проверка: интернет есть · выход "),
              QStringLiteral("check: internet works · exit ")) +
         exit;
}

QString checkFailedLine(const std::optional<QString>& detail) {
  return L::t(QStringLiteral("проверка: трафик не проходит ("),
              QStringLiteral("check: no traffic (")) +
         detail.value_or(QString()) + QLatin1Char(')');
}

// Built from the core's constants, while modeLine spells the proxy address out as text, so a
// changed port does not reach that console line by itself.
ProxyEndpoint localProxy() {
  return ProxyEndpoint{fromUtf8(std::string(core::kLoopback)), core::kMixedPort};
}

// The name lookup against its time limit: whichever ends first delivers the answer.
struct LookupRace {
  OneShot<std::optional<QString>> answer;
  // Needed by abortHostLookup when the limit runs out; -1 until the lookup has been started.
  int lookupId = -1;
  // The context object of the lookup's callback: Qt drops the callback once it is destroyed, so
  // the end of the race also ends the delivery.
  std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
};

// Holds the race by shared pointer, so its state lives until the sleep ends even when the lookup
// answered first; the done test then makes the deadline do nothing. The clock is held by reference
// and must outlive the sleep.
QCoro::Task<void> lookupDeadline(Clock& clock, std::chrono::milliseconds limit,
                                 std::shared_ptr<LookupRace> race) {
  co_await clock.sleep(limit);
  if (!race->answer.done()) {
    QHostInfo::abortHostLookup(race->lookupId);
    diagnostic(QStringLiteral("resolve server failed: no answer within %1 ms").arg(limit.count()));
    race->answer.deliver(std::nullopt);
  }
}

}  // namespace

QCoro::Task<std::optional<QString>> resolveHostName(Clock& clock, QString host,
                                                    std::chrono::milliseconds limit) {
  auto race = std::make_shared<LookupRace>();
  // The callback gets a weak pointer, since a strong one would keep alive the very receiver whose
  // destruction is to cancel it.
  std::weak_ptr<LookupRace> weak = race;
  race->lookupId = QHostInfo::lookupHost(host, race->receiver.get(), [weak](const QHostInfo& info) {
    auto race = weak.lock();
    if (!race) {
      return;
    }
    // A lookup can finish without an error and still bring no address, so both are tested before
    // the first one is taken.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
      diagnostic(QStringLiteral("resolve server failed: ") + info.errorString());
      race->answer.deliver(std::nullopt);
      return;
    }
    race->answer.deliver(info.addresses().constFirst().toString());
  });
  // Not awaited: a QCoro task starts running when it is called, so the time limit counts from here
  // while the next line waits for whichever side answers first.
  auto deadline = lookupDeadline(clock, limit, race);
  co_return co_await race->answer.wait();
}

DesktopVlessService::DesktopVlessService(DesktopChannel& channel, DesktopBridge& bridge,
                                         Clock& clock, std::string ruleSetBase, Ports ports,
                                         QObject* parent)
    : VpnService(parent),
      _channel(channel),
      _bridge(bridge),
      _clock(clock),
      _ruleSetBase(std::move(ruleSetBase)),
      _ports(std::move(ports)) {
  // Ports left empty get the real check and the real lookup, so a caller passes only the ones it
  // wants to replace.
  if (!_ports.checkTunnel) {
    const TunnelCheckTargets targets = TunnelCheckTargets::of(BuildSettings::defaults());
    _ports.checkTunnel = [targets](std::optional<ProxyEndpoint> proxy) {
      return checkTunnel(targets, std::move(proxy));
    };
  }
  if (!_ports.resolve) {
    _ports.resolve = [&clock](QString host) {
      return resolveHostName(clock, std::move(host), kResolveLimit);
    };
  }
  _channel.setEventHandler(
      [this](const std::string& method, const channel::Value& arg) { onHostEvent(method, arg); });
}

DesktopVlessService::~DesktopVlessService() {
  // The handler captured this as a plain pointer, so it has to come off the channel before the
  // object goes. The channel must therefore outlive the service.
  _channel.setEventHandler({});
}

ConnectPhase DesktopVlessService::phase() const {
  return _state == VpnConnectionState::connecting ? _phase : ConnectPhase::none;
}

bool DesktopVlessService::isRealTunnel() const {
  return _realConnection && _state == VpnConnectionState::connected;
}

bool DesktopVlessService::tunnelActive() const {
  return isRealTunnel() && _tunnelActive;
}

VpnSessionStats DesktopVlessService::stats() const {
  if (_state != VpnConnectionState::connected || !_connectedAt) {
    return VpnSessionStats::zero();
  }
  VpnSessionStats stats;
  // Only the elapsed time is computed on request; the totals are the last ones pollStats stored,
  // and so may lag behind it.
  stats.elapsed = std::chrono::milliseconds(_connectedAt->msecsTo(_clock.now()));
  stats.bytesUp = _bytesUp;
  stats.bytesDown = _bytesDown;
  return stats;
}

void DesktopVlessService::setPhase(ConnectPhase phase) {
  _phase = phase;
  emit changed();
}

QCoro::Task<void> DesktopVlessService::connect(ConnectRequest request) {
  _errorMessage.reset();
  // An earlier disconnect or failed check leaves this set, and onHostEvent would then ignore the
  // exit of the new core.
  _stopping = false;
  _phase = ConnectPhase::none;
  _state = VpnConnectionState::connecting;
  _currentServer = request.server;
  _realConnection = true;
  _tunnelActive = false;
  // The block belongs to the full tunnel: in proxy mode the switch counts as off even when the
  // request asks for it.
  _killSwitch = request.killSwitch && request.tunnelPreference;
  _blocked = false;  // a reconnect replaces the block; a failure asks for it again
  _exitText.reset();
  _bytesUp = _bytesDown = 0;
  _dialFailures = 0;
  _fault.reset();
  _crash.reset();
  _connectedAt.reset();
  _tick.reset();  // no redraws or stats polls of an earlier connection while this one starts
  // Coroutines of an earlier attempt compare their number with this one when they resume, and
  // leave the new connection's state alone.
  const std::uint64_t attempt = ++_attempt;
  emit changed();
  co_await connectReal(attempt, std::move(request));
}

QCoro::Task<void> DesktopVlessService::connectReal(std::uint64_t attempt, ConnectRequest request) {
  QPointer<DesktopVlessService> self(this);
  const QString link = request.link.value_or(QString());
  try {
    const bool tunnel = request.tunnelPreference;
    setPhase(tunnel ? ConnectPhase::permission : ConnectPhase::core);
    std::optional<QString> serverAddress;
    if (tunnel) {
      // The address comes before the configuration because it is built into it. A failed lookup is
      // not an error here: the build goes on without an address.
      serverAddress = co_await resolveServer(link);
      if (!self || !isCurrent(attempt)) {
        co_return;
      }
    }
    std::optional<std::string> address;
    if (serverAddress) {
      address = serverAddress->toStdString();
    }
    const std::string config =
        SingBoxConfigBuilder::build(request.routingRule, address, link.toStdString(), _ruleSetBase);
    if (tunnel) {
      setPhase(ConnectPhase::core);
    }
    const channel::Value reply = co_await _channel.call(
        std::string(method::kConnect),
        connectArguments(config, tunnel, _killSwitch, request.killSwitchLan));
    if (!self || !isCurrent(attempt)) {
      co_return;
    }
    // Anything but a boolean true, null included, counts as a core that did not start.
    if (reply != channel::Value(true)) {
      fail(coreNotStartedText());
      // Not awaited: the failure is already on screen, and the notice about the block is added
      // when the host confirms one.
      showBlockAfterFailure(attempt);
      co_return;
    }
    setPhase(ConnectPhase::handshake);
    log(modeLine(tunnel, serverAddress), ConsoleTone::ok);
    // Has to be set before verify runs, because probeTunnel chooses from it whether the check goes
    // through the local proxy.
    _tunnelActive = tunnel;
    _connectedAt = _clock.now();
    _state = VpnConnectionState::connected;
    startTick();
    emit changed();
    verify(attempt);  // runs on by itself
  } catch (const DesktopChannelError& error) {
    diag("desktop connect() failed: ", error.code() + " " + error.message());
    // The line above touches no member, so the error is logged for an outdated attempt too; only
    // the current one may change the state.
    if (self && isCurrent(attempt)) {
      fail(humanize(error.code(), error.message()));
      showBlockAfterFailure(attempt);
    }
  } catch (const DesktopChannelNotLinked&) {
    // The block is not asked about here, since that question would go to the same channel that has
    // no handler.
    if (self && isCurrent(attempt)) {
      fail(notLinkedText());
    }
  } catch (const std::exception& error) {
    if (self && isCurrent(attempt)) {
      fail(couldNotConnectText(error.what()));
    }
  }
}

QCoro::Task<void> DesktopVlessService::disconnect() {
  QPointer<DesktopVlessService> self(this);
  // Set before the host is called, so that the exit this stop causes is not reported as a drop.
  _stopping = true;
  _tick.reset();
  const std::uint64_t attempt = ++_attempt;  // whatever was under way is no longer current
  // An exit reported by the host leaves _realConnection set, so the host is told to stop after
  // such a drop as well.
  if (_realConnection || _state == VpnConnectionState::connecting) {
    try {
      co_await _channel.call(std::string(method::kDisconnect));
    } catch (const std::exception& error) {
      // A failed stop is only logged; the steps below still run and bring the state to
      // disconnected unless the block stays.
      diag("desktop disconnect() warning: ", error.what());
    }
    // A connect started meanwhile owns the state now.
    if (!self || _attempt != attempt) {
      co_return;
    }
  }
  // Disconnect is what ends the kill switch's block: the internet comes back, direct.
  if (_blocked || _killSwitch) {
    const bool lifted = co_await liftBlock();
    if (!self || _attempt != attempt) {
      co_return;
    }
    if (!lifted) {
      // _blocked and _killSwitch keep their values on this path, so the next disconnect tries the
      // lift again.
      _realConnection = false;
      _tunnelActive = false;
      _connectedAt.reset();
      _state = VpnConnectionState::error;
      _errorMessage = notLiftedText();
      emit changed();
      co_return;
    }
  }
  _realConnection = false;
  _tunnelActive = false;
  _connectedAt.reset();
  _currentServer.reset();
  _errorMessage.reset();
  _state = VpnConnectionState::disconnected;
  emit changed();
}

QCoro::Task<std::optional<int>> DesktopVlessService::measureDelay(QString link) {
  ParsedKey key;
  try {
    key = KeyParser::parse(link.toStdString());
  } catch (const std::exception& error) {
    diag("measureDelay failed: ", error.what());
    // A link that cannot be parsed gives the same answer as a server that cannot be reached, so
    // callers handle one case.
    co_return std::nullopt;
  }
  co_return co_await _bridge.probe(fromUtf8(key.host), key.port);
}

QCoro::Task<bool> DesktopVlessService::liftBlock() {
  QPointer<DesktopVlessService> self(this);
  bool lifted = false;
  try {
    // Only a boolean true counts as lifted. An exception leaves the result false, and then neither
    // flag below is touched.
    lifted = co_await _channel.call(std::string(method::kKillSwitchLift)) == channel::Value(true);
  } catch (const std::exception& error) {
    diag("kill switch lift failed: ", error.what());
  }
  if (!self || !lifted) {
    co_return lifted;
  }
  // A drop from now on leaves the internet open: the service holds no block for it.
  _killSwitch = false;
  if (_blocked) {
    _blocked = false;
    // The drop it kept blocked is over: nothing runs and nothing blocks.
    if (_state == VpnConnectionState::error) {
      // Reached when the lift ends a block shown as an error. disconnect sets the same values
      // again afterwards, but a lift called by itself needs them here.
      _state = VpnConnectionState::disconnected;
      _errorMessage.reset();
      _currentServer.reset();
    }
    emit changed();
  }
  co_return true;
}

// Shows a block the host still holds while this side is disconnected. The attempt number is only
// compared, not moved on, so a connect started while the question is out wins. A failed call
// leaves the reply null, which is not true and so changes nothing. Setting _blocked is enough for
// a later disconnect to ask for the lift.
QCoro::Task<void> DesktopVlessService::findBlock() {
  QPointer<DesktopVlessService> self(this);
  const std::uint64_t attempt = _attempt;
  channel::Value reply;
  try {
    reply = co_await _channel.call(std::string(method::kKillSwitchStatus));
  } catch (const std::exception& error) {
    diag("kill switch status failed: ", error.what());
  }
  if (!self || _attempt != attempt || _state != VpnConnectionState::disconnected ||
      reply != channel::Value(true)) {
    co_return;
  }
  _blocked = true;
  _state = VpnConnectionState::error;
  _errorMessage = blockedText();
  emit changed();
}

// Runs after fail, which has set the error state and its text; the last step extends that text and
// relies on it being there. The host is asked because a failed start does not tell whether the
// block went up before it.
QCoro::Task<void> DesktopVlessService::showBlockAfterFailure(std::uint64_t attempt) {
  if (!_killSwitch) {
    co_return;
  }
  QPointer<DesktopVlessService> self(this);
  channel::Value reply;
  try {
    reply = co_await _channel.call(std::string(method::kKillSwitchStatus));
  } catch (const std::exception& error) {
    diag("kill switch status failed: ", error.what());
  }
  if (!self || _attempt != attempt || _state != VpnConnectionState::error ||
      reply != channel::Value(true)) {
    co_return;
  }
  _blocked = true;
  _errorMessage = *_errorMessage + QLatin1Char('\n') + blockedText();
  emit changed();
}

// Sets the state without emitting: the callers have fields of their own to change and emit
// changed() once at the end. With the kill switch on, the block notice comes first and the cause,
// if there is one, on the next line. Without it the text is stored as it is.
void DesktopVlessService::dropped(std::optional<QString> text) {
  if (_killSwitch) {
    // The block went up before the tunnel and only a lift ends it.
    _blocked = true;
    text = text ? blockedText() + QLatin1Char('\n') + *text : blockedText();
  }
  _state = VpnConnectionState::error;
  _errorMessage = std::move(text);
}

void DesktopVlessService::dispose() {
  _tick.reset();
}

// Unlike disconnect, this neither calls the host nor emits changed(); it only brings the state
// here back to rest.
void DesktopVlessService::abandon() {
  _stopping = true;  // the core's exit, should it come, is no news to anyone
  _tick.reset();
  ++_attempt;  // whatever was under way is no longer current
  _realConnection = false;
  _tunnelActive = false;
  _exitText.reset();
  _connectedAt.reset();
  _currentServer.reset();
  _errorMessage.reset();
  _state = VpnConnectionState::disconnected;
}

QCoro::Task<std::optional<QString>> DesktopVlessService::resolveServer(const QString& link) {
  QString host;
  try {
    host = fromUtf8(KeyParser::parse(link.toStdString()).host);
  } catch (const std::exception& error) {
    diag("resolve server failed: ", error.what());
    co_return std::nullopt;
  }
  if (QHostAddress address; address.setAddress(host)) {
    // Already an address: it is its own, and the configuration gets the full tunnel's keyed
    // way in as with a resolved name (the link itself stays as it is).
    co_return host;
  }
  co_return co_await _ports.resolve(host);
}

void DesktopVlessService::startTick() {
  _tick = _clock.every(1s, [this] {
    // changed() goes out every second for the running time even when the totals stand still;
    // pollStats emits once more when they moved.
    if (_realConnection) {
      pollStats();
    }
    emit changed();
  });
}

QCoro::Task<void> DesktopVlessService::pollStats() {
  // With a slow host, calls would otherwise pile up at one a second; a tick that finds one still
  // out skips its own.
  if (_statsInFlight) {
    co_return;
  }
  _statsInFlight = true;
  QPointer<DesktopVlessService> self(this);
  const std::uint64_t attempt = _attempt;
  std::optional<channel::Value> reply;
  try {
    reply = co_await _channel.call(std::string(method::kStats));
  } catch (const std::exception&) {
    // The display keeps the last totals.
  }
  if (!self) {
    co_return;
  }
  // Cleared before the reply is judged, so an unusable or outdated one does not stop the later
  // polls.
  _statsInFlight = false;
  const auto* totals = reply ? reply->as<channel::ValueList>() : nullptr;
  // The attempt is compared as well, because a late answer would put the old totals into a new
  // connection that began at zero.
  if (totals == nullptr || totals->size() != 2 || attempt != _attempt) {
    co_return;
  }
  const auto up = wholeNumber((*totals)[0]);
  const auto down = wholeNumber((*totals)[1]);
  // Both numbers must be readable, otherwise neither is stored; unchanged totals cause no extra
  // redraw.
  if (up && down && (*up != _bytesUp || *down != _bytesDown)) {
    _bytesUp = *up;
    _bytesDown = *down;
    emit changed();
  }
}

QCoro::Task<TunnelCheck> DesktopVlessService::probeTunnel() {
  // In full-tunnel mode the machine's own traffic already goes through the tunnel.
  std::optional<ProxyEndpoint> proxy;
  if (!_tunnelActive) {
    // In proxy mode only requests sent to the proxy pass through the core, so a direct one would
    // say nothing about the connection.
    proxy = localProxy();
  }
  co_return co_await _ports.checkTunnel(proxy);
}

// Makes one check and, if it fails, one more; two misses end the connection. Every wait is
// followed by the same guard, since a disconnect, a drop or a new connect may have come in the
// meantime and its state must not be overwritten.
QCoro::Task<void> DesktopVlessService::verify(std::uint64_t attempt) {
  QPointer<DesktopVlessService> self(this);
  co_await _clock.sleep(kVerifyDelay);
  if (!self || !stillConnected(attempt)) {
    co_return;
  }
  TunnelCheck check = co_await probeTunnel();
  if (!self || !stillConnected(attempt)) {
    co_return;
  }
  if (!check.ok) {
    log(checkRetryLine(), ConsoleTone::warn);
    co_await _clock.sleep(kVerifyRetryDelay);
    if (!self || !stillConnected(attempt)) {
      co_return;
    }
    check = co_await probeTunnel();
    if (!self || !stillConnected(attempt)) {
      co_return;
    }
  }
  if (check.ok) {
    log(checkOkLine(check.exit()), ConsoleTone::ok);
    // Set only after a passed check, so a connection can be shown as up for a while without an
    // exit text.
    _exitText = check.exit();
    emit changed();
    co_return;
  }
  log(checkFailedLine(check.detail), ConsoleTone::err);
  co_await _clock.sleep(kCoreLogSettle);
  if (!self || !stillConnected(attempt)) {
    co_return;
  }
  co_await failAndStop(failedCheckText(check.miss));
}

QString DesktopVlessService::failedCheckText(TunnelCheckMiss miss) {
  // No line of the core said why: how the check's request went tells a server that took the
  // key and closed at once (what servers do with a key they do not know) from a silent one.
  if (!_fault && miss != TunnelCheckMiss::other && miss != TunnelCheckMiss::none) {
    // noAnswer becomes serverSilent and any other miss that gets this far becomes keyRefused. A
    // fault already read from the core's log is kept, as it says more than the request can.
    _fault = CoreLogFault{miss == TunnelCheckMiss::noAnswer ? ConnectionFault::serverSilent
                                                            : ConnectionFault::keyRefused,
                          {},
                          {}};
    log(fault_texts::line(*_fault), ConsoleTone::err);
  }
  // With no fault recorded, a default CoreLogFault goes in, whose cause is unknown.
  return fault_texts::failure(_fault.value_or(CoreLogFault{}));
}

QCoro::Task<void> DesktopVlessService::failAndStop(QString text) {
  QPointer<DesktopVlessService> self(this);
  // As in disconnect, this comes before the call, or the core's exit would be handled as a second
  // failure. The attempt number is only read, because the stop belongs to the attempt it ends.
  _stopping = true;
  _tick.reset();
  const std::uint64_t attempt = _attempt;
  try {
    co_await _channel.call(std::string(method::kDisconnect));
  } catch (const std::exception& error) {
    diag("stop after failed check: ", error.what());
  }
  if (!self || _attempt != attempt) {
    co_return;  // the user moved on meanwhile
  }
  _realConnection = false;
  _tunnelActive = false;
  _connectedAt.reset();
  _exitText.reset();
  // With the kill switch on, the cause is left out and the user reads only the block notice; the
  // failed check is already in the console.
  dropped(_killSwitch ? std::nullopt : std::optional<QString>(std::move(text)));
  emit changed();
}

// Emits by itself, unlike dropped, and leaves _killSwitch as it is, because showBlockAfterFailure
// reads it next.
void DesktopVlessService::fail(QString text) {
  _state = VpnConnectionState::error;
  _errorMessage = std::move(text);
  _realConnection = false;
  _tunnelActive = false;
  _connectedAt.reset();
  emit changed();
}

QString DesktopVlessService::humanize(const std::string& code, const std::string& message) {
  const QString text = fromUtf8(message);
  // An unknown code is told like the known ones without a text of their own: by its message.
  switch (channel::desktop_vless::errorCodeOf(code).value_or(ErrorCode::badArgs)) {
    case ErrorCode::coreStartFailed:
      return L::t(QStringLiteral("Ядро не запустилось: "),
                  QStringLiteral("The core did not start: ")) +
             text;
    case ErrorCode::needsAdmin:
      return L::t(QStringLiteral("Для режима «весь трафик» нужна служба Zanvi VPN. Установите "
                                 "Zanvi VPN установщиком или выберите режим прокси в Настройках."),
                  QStringLiteral("The all-traffic mode needs the Zanvi VPN service. Install "
                                 "Zanvi VPN with the installer or pick proxy mode in Settings."));
    case ErrorCode::serviceUnavailable:
      return L::t(QStringLiteral("Служба Zanvi VPN не отвечает. Перезагрузите компьютер или "
                                 "переустановите Zanvi VPN."),
                  QStringLiteral("The Zanvi VPN service is not responding. Restart the computer "
                                 "or reinstall Zanvi VPN."));
    case ErrorCode::tunStartFailed:
      return L::t(QStringLiteral("Не удалось включить режим «весь трафик»: "),
                  QStringLiteral("Could not turn on the all-traffic mode: ")) +
             text;
    case ErrorCode::badArgs:
    case ErrorCode::configWriteFailed:
    case ErrorCode::helperFailed:
      break;
  }
  // Shared by the codes without a text of their own and by unknown ones: the host's message if
  // there is one, else the code. An unknown code abc without a message gives "Connection error
  // (abc)".
  if (!text.isEmpty()) {
    return text;
  }
  return L::t(QStringLiteral("Ошибка подключения ("), QStringLiteral("Connection error (")) +
         fromUtf8(code) + QLatin1Char(')');
}

void DesktopVlessService::onHostEvent(const std::string& method, const channel::Value& arg) {
  if (method == event::kLog) {
    const auto* line = arg.as<std::string>();
    // An argument that is not a string becomes an empty line, which onCoreLog drops.
    onCoreLog(line != nullptr ? fromUtf8(*line) : QString());
    return;
  }
  // After a stop asked for by this side the exit is expected, so it must not turn the state into
  // an error.
  if (method != event::kExited || _stopping) {
    return;
  }
  // A code of another kind still means the core is gone.
  const int code = static_cast<int>(wholeNumber(arg).value_or(-1));
  _tick.reset();
  // Code -1 is told as a lost helper, and an argument that is no number lands there too. Any other
  // code is named in the text: 2 gives "The core exited (code 2)".
  QString why =
      code == -1
          ? L::t(QStringLiteral("Связь с системным помощником потеряна. Переустановите его в "
                                "Настройках → Режим защиты."),
                 QStringLiteral("Lost contact with the system helper. Reinstall it in Settings → "
                                "Protection mode."))
          : L::t(
                QStringLiteral("Ядро завершилось (код %1). Смотрите консоль на главной.").arg(code),
                QStringLiteral("The core exited (code %1). See the console on the home screen.")
                    .arg(code));
  // Pushed calls are handled in arrival order, so crash lines the host sent before the exit have
  // been read by now.
  if (_crash) {
    why += QLatin1Char('\n') + _crash->summary();
  }
  dropped(std::move(why));
  _connectedAt.reset();
  emit changed();
}

void DesktopVlessService::onCoreLog(const QString& raw) {
  const QString line = raw.trimmed();
  if (line.isEmpty()) {
    return;
  }
  // Has to come first: once a crash report has begun, its lines would otherwise be shown one by
  // one and searched for faults.
  if (readCrashLine(line)) {
    return;
  }
  const QString lower = line.toLower();
  // The tone rests on these words alone, in any case and anywhere in the line; a line with neither
  // is shown as a warning.
  const bool bad = lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("fatal"));
  QString shown = line;
  // Only the shown copy loses its stamp; the tests and diagnose read the line as it came.
  shown.remove(logStampPattern());
  if (isMissingDefaultInterface(line)) {
    // Logged as an error, yet the core goes on: it matters only if the check fails.
    log(QStringLiteral("core: ") + shown, ConsoleTone::info);
    log(fault_texts::noDefaultRouteLine(), ConsoleTone::info);
    // Leaves before diagnose, and the tone chosen above is not used, so this line can neither look
    // like an error nor become the recorded fault.
    return;
  }
  log(QStringLiteral("core: ") + shown, bad ? ConsoleTone::err : ConsoleTone::warn);
  diagnose(line);
}

// Returns true when the line was used up here and needs no further handling. _crash holds the
// progress: the header creates it, the first frame fills frame, the next line gives its location,
// and later lines are swallowed. This lasts until connect resets it.
bool DesktopVlessService::readCrashLine(const QString& line) {
  if (!_crash) {
    if (!core_launch::IsCrashHeader(line.toStdString())) {
      return false;
    }
    _crash = CrashReport{line, {}, {}};
    log(QStringLiteral("core: ") + line, ConsoleTone::err);
    return true;
  }
  // The host's own words about the exit come through; the dump's other lines would push every
  // earlier line out of the console.
  if (line.startsWith(QLatin1String("ERROR "))) {
    return false;
  }
  if (_crash->frame.isEmpty()) {
    const std::string frame = line.toStdString();
    // Lines between the header and the first frame are used up without being shown.
    if (core_launch::IsCrashFrame(frame)) {
      _crash->frame = fromUtf8(std::string(core_launch::CrashFrameFunction(frame)));
    }
    return true;
  }
  if (_crash->location.isEmpty()) {
    // Go prints a stack frame as a function line followed by a file line, so the line after the
    // frame holds the place. The two are logged together as one console line.
    _crash->location = fromUtf8(std::string(core_launch::CrashFrameLocation(line.toStdString())));
    log(QStringLiteral("core: ") + fault_texts::crashFrame(_crash->frame, _crash->location),
        ConsoleTone::err);
  }
  return true;
}

QString DesktopVlessService::CrashReport::summary() const {
  return fault_texts::crashSummary(header, frame, location);
}

void DesktopVlessService::diagnose(const QString& line) {
  const std::optional<CoreLogFault> fault = readCoreLogFault(line);
  if (!fault) {
    return;
  }
  if (fault->fault == ConnectionFault::keyServerDown) {
    // One failed dial can be the network's moment; the third is the server.
    ++_dialFailures;
    // The first and second failed dials only count, the third records the fault, and later ones
    // change nothing. At the third, keyServerDown also replaces a fault of another kind, whereas
    // other kinds only fill an empty record. connect sets the count back to zero.
    if (_dialFailures < 3 || (_fault && _fault->fault == ConnectionFault::keyServerDown)) {
      return;
    }
  } else if (_fault) {
    return;  // the first cause is the one the user reads
  }
  _fault = fault;
  log(fault_texts::line(*fault), ConsoleTone::err);
}

}  // namespace zanvi
