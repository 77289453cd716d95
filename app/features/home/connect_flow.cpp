/*
 * Takes a chosen server to a VPN connection, whether it is a demo entry, one with its own link, or
 * a network server whose key must be fetched first. `start` picks the path; the real ones go
 * through `prepare`, which settles tunnel or proxy mode and the routing rule, and then
 * `connectWith`, which may connect a second time without rule sets. Guests get a sheet instead.
 * Awaits can outlast the flow or its view, hence the repeated checks of `self` and
 * `mounted(view)`. `_fetchingKey` and `_cancelled` link a running key request with `stop`.
 */
#include "app/features/home/connect_flow.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include "app/core/api/api_errors.h"
#include "app/core/fx/app_fx.h"
#include "app/core/one_shot.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/desktop_bridge.h"
#include "app/core/vpn/desktop_channel.h"
#include "app/features/home/connect_texts.h"
#include "app/features/home/key_failures.h"
#include "app/features/shell/nav_state.h"
#include "channel/desktop_vless_protocol.h"

namespace zanvi {

using namespace std::chrono_literals;
using namespace connect_texts;

namespace {

// The longest `ruleSetsFailed` waits for a connected service to report its exit text or leave the
// connected state.
constexpr auto kCheckWaitLimit = 12s;
// An error must still stand after this pause before it is examined.
constexpr auto kErrorSettle = 400ms;

const QString kLoginRoute = QStringLiteral("/login");

// What a failed key request asks of the flow.
struct KeyFailure {
  bool authRequired = false;
  bool paidPlan = false;
  bool network = false;  // worth a diagnosis of the network
  QString text;          // the user's text, when not a sign-in
};

// Sorts a failure by rethrowing it, so `failure` must not be null. The first matching handler
// wins, which is why the specific types stand before `std::exception`.
KeyFailure classify(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const AuthRequiredException&) {
    return KeyFailure{true, false, false, QString()};
  } catch (const PaidPlanRequiredException& e) {
    return KeyFailure{false, true, false, humanizeError(e)};
  } catch (const std::exception& e) {
    return KeyFailure{false, false, isNetworkFailure(e), humanizeError(e)};
  } catch (...) {
    return KeyFailure{false, false, false, humanizeError(std::runtime_error("unknown failure"))};
  }
}

// Both spellings occur as search terms because the text may come from the service's error or from
// a console line; case is ignored.
bool mentionsRuleSets(const QString& text) {
  const QString lower = text.toLower();
  return lower.contains(QLatin1String("rule-set")) || lower.contains(QLatin1String("rule_set"));
}

// The host's word for an elevation prompt the user declined.
bool isCancelled(const std::string& message) {
  return message == channel::desktop_vless::kInstallCancelled;
}

// A demo connect: the entry alone.
ConnectRequest demoRequest(const VpnServerInfo& server) {
  ConnectRequest request;
  request.server = server;
  return request;
}

ConnectRequest preparedRequest(VpnServerInfo server, bool tunnel, DomainRoutingRule rule,
                               const AppPrefs& prefs) {
  ConnectRequest request;
  request.server = std::move(server);
  request.tunnelPreference = tunnel;
  request.routingRule = std::move(rule);
  // The kill switch takes effect only with the tunnel: in proxy mode the request carries false
  // even when the setting is on. The LAN setting is passed on unchanged.
  request.killSwitch = tunnel && prefs.killSwitch();
  request.killSwitchLan = prefs.killSwitchLan();
  return request;
}

// A null view counts as unmounted.
bool mounted(const ViewContextPtr& view) {
  return view && view->mounted();
}

// Waits for a change of the service after which `settled` holds, or for a time limit.
struct ChangeWait {
  OneShot<std::monostate> settled;
  QMetaObject::Connection connection;

  void finish() {
    QObject::disconnect(connection);
    settled.deliver({});
  }
};

// Ends the wait after `limit` whatever the service does. It shares ownership of `wait`, so the
// object lives at least until the sleep is over.
QCoro::Task<void> changeDeadline(Clock& clock, std::chrono::milliseconds limit,
                                 std::shared_ptr<ChangeWait> wait) {
  co_await clock.sleep(limit);
  wait->finish();
}

// `settled` is tested only when the service changes, so the caller must check beforehand that it
// does not hold already. The connection keeps just a weak pointer and so does not prolong the
// wait's life.
std::shared_ptr<ChangeWait> watchChanges(VpnService& vpn, std::function<bool()> settled) {
  auto wait = std::make_shared<ChangeWait>();
  std::weak_ptr<ChangeWait> weak = wait;
  // Resumed from the event loop, not from inside the service's notification.
  wait->connection = QObject::connect(&vpn, &VpnService::changed, &vpn, [weak, settled] {
    if (auto w = weak.lock(); w && settled()) {
      // Disconnected at once, so that further changes before the queued call runs do not queue
      // another one.
      QObject::disconnect(w->connection);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [w] { w->finish(); }, Qt::QueuedConnection);
    }
  });
  return wait;
}

}  // namespace

ConnectFlow::ConnectFlow(Deps deps, Ports ports, QObject* parent)
    : QObject(parent),
      _vpn(deps.vpn),
      _bridge(deps.bridge),
      _prefs(deps.prefs),
      _fx(deps.fx),
      _console(deps.console),
      _nav(deps.nav),
      _ui(deps.ui),
      _clock(deps.clock),
      _ports(std::move(ports)) {}

void ConnectFlow::clearError() {
  if (_error) {
    _error.reset();
    emit changed();
  }
}

// Raises `_cancelled` before disconnecting, because a key request may still be out:
// `startNetworkServer` reads the flag when the key arrives and then does not connect.
QCoro::Task<void> ConnectFlow::stop(ViewContextPtr) {
  _cancelled = true;
  _fetchingKey = false;
  emit changed();
  co_await _vpn.disconnect();
}

QCoro::Task<void> ConnectFlow::start(ViewContextPtr view, VpnServerInfo server) {
  _error.reset();
  // Demo entries skip `prepare`: no network check, helper or routing rule is involved.
  if (!server.real) {
    co_await _vpn.connect(demoRequest(server));
    co_return;
  }
  // A server that brings its own link needs neither a session nor a key request, so this case is
  // decided before the sign-in check.
  if (server.link) {
    QPointer<ConnectFlow> self(this);
    std::optional<ConnectRequest> request = co_await prepare(view, server);
    if (self && request && mounted(view)) {
      _console.add(ownKeyLine(server));
      request->link = server.link;
      co_await connectWith(std::move(*request));
    }
    co_return;
  }
  if (_ports.signedIn()) {
    co_await startNetworkServer(std::move(view), std::move(server));
  } else {
    co_await startAsGuest(std::move(view), std::move(server));
  }
}

// Prepares first and asks for the key last, so a user who dismisses the helper sheet causes no key
// request. Failures are then split into sign-in, plan and other cases, and only network failures
// lead to a diagnosis.
QCoro::Task<void> ConnectFlow::startNetworkServer(ViewContextPtr view, VpnServerInfo server) {
  QPointer<ConnectFlow> self(this);
  std::optional<ConnectRequest> request = co_await prepare(view, server);
  if (!self || !request || !mounted(view)) {
    co_return;
  }
  _cancelled = false;
  _fetchingKey = true;
  emit changed();

  std::optional<QString> link;
  // Kept for later because C++ forbids `co_await` inside a handler, and the handling below awaits
  // a route and a diagnosis.
  std::exception_ptr failure;
  try {
    link = co_await _ports.fetchLink(server.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (link) {
    if (_cancelled) {
      co_return;  // the user pressed stop meanwhile
    }
    _console.ok(keyReceivedLine(server.id));
    // Hand over once the controller is already connecting, so nobody sees a moment of
    // "disconnected" between the key and the connect.
    request->link = std::move(link);
    // A QCoro task starts running when it is called, so the connect is under way before the flag
    // drops; awaiting it comes after the notification.
    QCoro::Task<void> connecting = connectWith(std::move(*request));
    _fetchingKey = false;
    emit changed();
    co_await connecting;
    co_return;
  }

  _fetchingKey = false;
  const KeyFailure what = classify(failure);
  // An expired session leaves `_error` empty: the snack and the login route say enough.
  if (what.authRequired) {
    emit changed();
    if (mounted(view)) {
      _ui.showSnack(view, SnackSpec{sessionExpiredText(), {}, {}});
      co_await _ui.pushRoute(view, kLoginRoute);
    }
    co_return;
  }
  _error = what.text;
  emit changed();
  if (what.paidPlan) {
    _console.warn(paidPlanLine());
    if (mounted(view)) {
      // The action can be pressed long after this coroutine has ended, so it holds a guarded
      // pointer to the navigation and not the flow.
      _ui.showSnack(view, SnackSpec{*_error, plansAction(), [nav = QPointer<NavState>(&_nav)] {
                                      if (nav) {
                                        nav->go(NavState::Tab::Plans);
                                      }
                                    }});
    }
    co_return;
  }
  _console.err(keyFailedLine(*_error));
  _fx.error();
  if (mounted(view)) {
    _ui.showSnack(view, SnackSpec{*_error, {}, {}});
  }
  // Runs after the failure is already on screen, so the user does not wait for the probe; its
  // verdict may replace the text later.
  if (what.network) {
    co_await diagnose();
  }
}

// Offers a guest the login route or a demo server. Signing in does not resume the connect; the
// user starts it again. Dismissing the sheet changes nothing.
QCoro::Task<void> ConnectFlow::startAsGuest(ViewContextPtr view, VpnServerInfo server) {
  QPointer<ConnectFlow> self(this);
  const std::optional<VpnServerInfo> demo = _ports.firstDemoServer();
  const std::optional<QString> choice = co_await _ui.showSheet(view, guestSheet(server, demo));
  if (!self || !mounted(view) || !choice) {
    co_return;
  }
  if (*choice == kLogin) {
    co_await _ui.pushRoute(view, kLoginRoute);
  } else if (*choice == kDemo && demo) {
    // The demo becomes the selected server first, so the selection matches what is being
    // connected.
    _ports.selectServer(*demo);
    co_await _vpn.connect(demoRequest(*demo));
  }
}

// Builds the request shared by own-link and network servers. An empty result means the connect
// should quietly end: the view went away, or the helper question was dismissed or its installation
// failed.
QCoro::Task<std::optional<ConnectRequest>> ConnectFlow::prepare(ViewContextPtr view,
                                                                VpnServerInfo server) {
  QPointer<ConnectFlow> self(this);
  co_await _bridge.networkCheck();
  if (!self || !mounted(view)) {
    co_return std::nullopt;
  }
  if (_prefs.desktopTunnel()) {
    const std::optional<bool> ready = co_await ensureHelper(view);
    if (!self || !mounted(view) || !ready) {
      co_return std::nullopt;
    }
    if (!*ready) {
      // Stored in the settings, so later connects skip the helper question until the tunnel is
      // switched on again.
      _prefs.setDesktopTunnel(false);  // proxy mode was chosen and stays chosen
    }
  }
  // Read again because the helper step may just have switched it off.
  const bool tunnel = _prefs.desktopTunnel();
  if (!mounted(view)) {
    co_return std::nullopt;
  }
  DomainRoutingRule rule = co_await resolveRule(_prefs.domainRouting());
  if (!self) {
    co_return std::nullopt;
  }
  co_return preparedRequest(std::move(server), tunnel, std::move(rule), _prefs);
}

// Answers in three ways: true when the helper is ready, false when the user chose proxy mode, and
// empty when the connect must stop. `prepare` treats the last two differently, so they must not be
// merged.
QCoro::Task<std::optional<bool>> ConnectFlow::ensureHelper(ViewContextPtr view) {
  QPointer<ConnectFlow> self(this);
  const HelperStatus status = co_await _bridge.helperStatus();
  if (status.ready()) {
    co_return true;
  }
  if (!self || !mounted(view)) {
    co_return std::nullopt;
  }
  const std::optional<QString> choice = co_await _ui.showSheet(view, serviceSheet());
  if (!self || !choice || !mounted(view)) {
    co_return std::nullopt;
  }
  if (*choice == kProxy) {
    co_return false;
  }
  std::optional<HelperStatus> installed;
  std::optional<std::string> refusal;
  try {
    installed = co_await _bridge.installHelper();
  } catch (const DesktopChannelError& error) {
    refusal = error.message();
  }
  if (!self) {
    co_return std::nullopt;
  }
  if (refusal) {
    // The user declined the elevation prompt, which needs no words.
    if (!isCancelled(*refusal)) {
      const QString message = QString::fromStdString(*refusal);
      _console.err(helperFailedLine(message));
      if (mounted(view)) {
        _ui.showSnack(view, SnackSpec{helperFailedSnack(message), {}, {}});
      }
    }
    co_return std::nullopt;
  }
  // Without a refusal the installation returned a status, so `installed` is set here. A helper
  // that was installed but is not ready stops the connect.
  if (installed->ready()) {
    _console.ok(helperInstalledLine(installed->version));
    co_return true;
  }
  _console.err(helperSilentLine());
  if (mounted(view)) {
    _ui.showSnack(view, SnackSpec{helperSilentSnack(), {}, {}});
  }
  co_return std::nullopt;
}

// Only the `onlyBlocked` mode depends on rule sets. If some are missing, the returned copy routes
// all traffic, while the stored setting stays as it is.
QCoro::Task<DomainRoutingRule> ConnectFlow::resolveRule(DomainRoutingRule rule) {
  if (rule.mode != DomainRoutingMode::onlyBlocked) {
    co_return rule;
  }
  QPointer<ConnectFlow> self(this);
  const QStringList missing = co_await _ports.missingRuleSets();
  if (!self) {
    co_return rule;
  }
  if (!missing.isEmpty()) {
    _console.warn(ruleSetsMissingLine(missing));
    co_return rule.copyWith(DomainRoutingMode::allTraffic);
  }
  _console.add(onlyBlockedLine(_ports.blockListSource));
  co_return rule;
}

// Connects once, or twice when an `onlyBlocked` connect fails over its rule sets. The second
// attempt uses `allTraffic` and is not checked again, so there is no loop.
QCoro::Task<void> ConnectFlow::connectWith(ConnectRequest request) {
  if (request.routingRule.mode != DomainRoutingMode::onlyBlocked) {
    co_await _vpn.connect(std::move(request));
    co_return;
  }
  QPointer<ConnectFlow> self(this);
  // Taken before the connect so that `ruleSetsFailed` ignores console lines of earlier attempts.
  const QDateTime since = _clock.now();
  // Passed as a copy, since the request may be needed for the second attempt.
  co_await _vpn.connect(request);
  if (!self) {
    co_return;
  }
  const bool failed = co_await ruleSetsFailed(since);
  if (!self || !failed) {
    co_return;
  }
  _console.warn(ruleSetsFailedLine());
  // For this connect only: the next preparation reads the setting again.
  request.routingRule = request.routingRule.copyWith(DomainRoutingMode::allTraffic);
  co_await _vpn.connect(std::move(request));
}

// Tells whether the connect ended in an error that names rule sets. If the service is still
// connected without an exit text after 12 s, the state is not `error` and the answer is false.
QCoro::Task<bool> ConnectFlow::ruleSetsFailed(QDateTime since) {
  QPointer<ConnectFlow> self(this);
  VpnService& vpn = _vpn;
  if (vpn.state() == VpnConnectionState::connected && !vpn.exitText()) {
    // The check is still running: wait for its verdict.
    auto wait = watchChanges(vpn, [&vpn] {
      return vpn.state() != VpnConnectionState::connected || vpn.exitText().has_value();
    });
    // Runs alongside the wait below; whichever of the deadline and a settling change comes first
    // resumes it.
    auto deadline = changeDeadline(_clock, kCheckWaitLimit, wait);
    co_await wait->settled.wait();
    if (!self) {
      co_return false;
    }
  }
  if (vpn.state() != VpnConnectionState::error) {
    co_return false;
  }
  co_await _clock.sleep(kErrorSettle);
  // Checked again because the service may have left the error state during the pause.
  if (!self || vpn.state() != VpnConnectionState::error) {
    co_return false;
  }
  if (mentionsRuleSets(vpn.errorMessage().value_or(QString()))) {
    co_return true;
  }
  // The error message may not name the cause, so the log lines written since the connect began are
  // searched too.
  for (const ConsoleEntry& entry : _console.entries()) {
    if (entry.time >= since && mentionsRuleSets(entry.text)) {
      co_return true;
    }
  }
  co_return false;
}

// Refines a network failure that was already reported. Without a verdict the earlier error text
// stays.
QCoro::Task<void> ConnectFlow::diagnose() {
  QPointer<ConnectFlow> self(this);
  std::optional<NetworkVerdict> verdict;
  try {
    verdict = co_await _ports.diagnoseNetwork();
  } catch (const std::exception&) {
    // A failed probe says nothing.
  }
  if (!self || !verdict) {
    co_return;
  }
  applyVerdict(*verdict);
}

// Only `whitelist` replaces the error the user sees; `partial` and `noInternet` add a console
// line, and the remaining verdicts leave everything as it was.
void ConnectFlow::applyVerdict(NetworkVerdict verdict) {
  switch (verdict) {
    case NetworkVerdict::whitelist:
      _error = whitelistError();
      _console.warn(whitelistLine());
      emit changed();
      break;
    case NetworkVerdict::partial:
      _console.warn(partialLine());
      break;
    case NetworkVerdict::noInternet:
      _console.warn(noInternetLine());
      break;
    case NetworkVerdict::normal:
    case NetworkVerdict::vpnOrAbroad:
      break;
  }
}

}  // namespace zanvi
