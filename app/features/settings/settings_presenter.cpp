/*
 * Turns the session, the stored preferences and the tunnel state into the texts and flags the
 * settings screen binds to, and carries out its actions. The getters read their sources on each
 * call and cache nothing; the constructor relays the sources' changed() signals so that bindings
 * read again. Opening the mode sheet is the asynchronous path: openMode() starts runOpenMode(),
 * which awaits the helper status and ends in a signal, a snack with the error, or silence when the
 * screen is gone.
 */
#include "app/features/settings/settings_presenter.h"

#include <QPointer>

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/clock.h"
#include "app/core/detached_task.h"
#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/ui/ui_ports.h"
#include "app/core/vpn/desktop_bridge.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"

namespace zanvi {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// The positions are the indexes that languageIndex() returns and selectLanguage() accepts, so all
// three must change together.
const char* const kLanguageCodes[] = {"system", "ru", "en"};

}  // namespace

SettingsPresenter::SettingsPresenter(Deps deps, SiteLinks links, Ports ports, ViewContextPtr view,
                                     QObject* parent)
    : QObject(parent),
      _auth(deps.auth),
      _prefs(deps.prefs),
      _bridge(deps.bridge),
      _vpn(deps.vpn),
      _ui(deps.ui),
      _clock(deps.clock),
      _links(std::move(links)),
      _ports(std::move(ports)),
      _view(std::move(view)) {
  // The sources are handled as plain QObject pointers, which have no typed changed() to name, so
  // the connection is by signal name and is resolved at run time.
  for (QObject* source : {static_cast<QObject*>(&_auth), static_cast<QObject*>(&_prefs),
                          static_cast<QObject*>(&deps.fx)}) {
    QObject::connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
  }
}

bool SettingsPresenter::signedIn() const {
  return _auth.signedIn();
}

QString SettingsPresenter::email() const {
  return _auth.emailText();
}

QString SettingsPresenter::planName() const {
  return _auth.plan().value_or(QStringLiteral("free"));
}

bool SettingsPresenter::paidPlan() const {
  return planName() != QLatin1String("free");
}

QString SettingsPresenter::planText(const QString& planName,
                                    const std::optional<QDateTime>& expiresAt,
                                    const QDateTime& now) {
  if (!expiresAt) {
    return L::t(QStringLiteral("тариф "), QStringLiteral("plan ")) + planName;
  }
  const qint64 left = now.msecsTo(*expiresAt);
  // Rounds up to whole days: 1 ms left gives 1, exactly 86400000 ms gives 1, and 86400001 ms gives
  // 2. An end already passed makes `left` negative and gives 0.
  const qint64 days = left < 1 ? 0 : (left + kDayMs - 1) / kDayMs;
  // Both values go into a single arg() call, so a "%2" inside the plan name is not taken for a
  // placeholder.
  return L::t(QStringLiteral("тариф %1 · осталось %2 дн."),
              QStringLiteral("plan %1 · %2 days left"))
      .arg(planName, QString::number(days));
}

QString SettingsPresenter::planLine() const {
  return planText(planName(), _auth.planExpiresAt(), _clock.now());
}

bool SettingsPresenter::tunnel() const {
  return _prefs.desktopTunnel();
}

QString SettingsPresenter::modeLine() const {
  const bool blockedOnly = _prefs.domainRouting().mode == DomainRoutingMode::onlyBlocked;
  if (tunnel()) {
    return blockedOnly ? L::t("туннель · только заблокированное · по приложениям",
                              "tunnel · blocked sites only · per app")
                       : L::t("туннель · весь трафик компьютера", "tunnel · all computer traffic");
  }
  return blockedOnly ? L::t("системный прокси 127.0.0.1:20808 · только заблокированное",
                            "system proxy 127.0.0.1:20808 · blocked sites only")
                     : L::t("системный прокси 127.0.0.1:20808 · без пароля",
                            "system proxy 127.0.0.1:20808 · no password");
}

QString SettingsPresenter::killSwitchLine() const {
  if (!tunnel()) {
    return L::t("только в режиме туннеля: в режиме прокси программы мимо прокси идут напрямую",
                "tunnel mode only: in proxy mode, programs that ignore the proxy go direct");
  }
  return L::t("пока не переподключитесь или не отключитесь · перезагрузка снимает",
              "until you reconnect or disconnect · a restart lifts it");
}

void SettingsPresenter::setKillSwitch(bool on) {
  _prefs.setKillSwitch(on);
  // Only switching off acts on the VPN service at once; switching on just stores the preference.
  if (!on) {
    [[maybe_unused]] auto lift = _vpn.liftBlock();
  }
}

int SettingsPresenter::languageIndex() const {
  const QString language = _prefs.language();
  if (language == QLatin1String("ru")) {
    return 1;
  }
  // Any stored value other than "ru" and "en", "system" included, reads as index 0.
  return language == QLatin1String("en") ? 2 : 0;
}

QString SettingsPresenter::supportLine() const {
  return QStringLiteral("telegram · ") + _links.supportHandle();
}

bool SettingsPresenter::coreLogPathInCaps() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

QVariantMap SettingsPresenter::helperStatusMap(const HelperStatus& status) {
  return {{QStringLiteral("installed"), status.installed},
          {QStringLiteral("reachable"), status.reachable},
          {QStringLiteral("outdated"), status.outdated},
          {QStringLiteral("ready"), status.ready()},
          {QStringLiteral("version"), status.version},
          {QStringLiteral("bundledVersion"), status.bundledVersion}};
}

void SettingsPresenter::selectLanguage(int index) {
  // Picking the current language returns early, so it does not trigger a rebuild of the interface.
  if (index < 0 || index > 2 || index == languageIndex()) {
    return;
  }
  const QString code = QString::fromLatin1(kLanguageCodes[index]);
  // The texts must switch before the preference is stored, because storing it starts the rebuild,
  // which reads them through L::t. Index 0 passes no language instead of the code "system".
  L::init(index == 0 ? std::nullopt : std::optional<QString>(code));
  // The frame, and this screen with it, is rebuilt in the new language from here on.
  _prefs.setLanguage(code);
}

void SettingsPresenter::signOut() {
  runDetached(_auth.signOut(), QStringLiteral("sign-out"));
}

void SettingsPresenter::openMode() {
  // A second tap while the status is still being awaited is ignored, so one answer opens one
  // sheet.
  if (_askingHelper) {
    return;
  }
  runDetached(runOpenMode(), QStringLiteral("service status"));
}

QCoro::Task<void> SettingsPresenter::runOpenMode() {
  QPointer<SettingsPresenter> self(this);
  _askingHelper = true;
  std::optional<HelperStatus> status;
  QString failure;
  try {
    status = co_await _bridge.helperStatus();
  } catch (const std::exception& error) {
    failure = failureText(error);
  }
  if (!self) {
    co_return;
  }
  // Cleared before the view is checked, on success and failure alike; otherwise returning early
  // for an unmounted view would leave openMode() blocked.
  _askingHelper = false;
  if (!_view->mounted()) {
    co_return;
  }
  // The status is empty only when the call threw, so `failure` has been filled from that
  // exception.
  if (!status) {
    _ui.showSnack(_view, {failure, {}, {}});
    co_return;
  }
  // The flag is true in every state but disconnected, so connecting and error count as active too.
  emit modeSheetReady(helperStatusMap(*status), _vpn.state() != VpnConnectionState::disconnected);
}

}  // namespace zanvi
