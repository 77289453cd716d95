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
const char* const kLanguageCodes[] = {"system", "ru", "en"};

}  // namespace

SettingsPresenter::SettingsPresenter(Deps deps, SiteLinks links, Ports ports, ViewContextPtr view,
                                     QObject* parent)
    : QObject(parent),
      auth_(deps.auth),
      prefs_(deps.prefs),
      bridge_(deps.bridge),
      vpn_(deps.vpn),
      ui_(deps.ui),
      clock_(deps.clock),
      links_(std::move(links)),
      ports_(std::move(ports)),
      view_(std::move(view)) {
  for (QObject* source : {static_cast<QObject*>(&auth_), static_cast<QObject*>(&prefs_),
                          static_cast<QObject*>(&deps.fx)}) {
    QObject::connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
  }
}

bool SettingsPresenter::signedIn() const {
  return auth_.signedIn();
}

QString SettingsPresenter::email() const {
  return auth_.emailText();
}

QString SettingsPresenter::planName() const {
  return auth_.plan().value_or(QStringLiteral("free"));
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
  const qint64 days = left < 1 ? 0 : (left + kDayMs - 1) / kDayMs;
  return L::t(QStringLiteral("тариф %1 · осталось %2 дн."),
              QStringLiteral("plan %1 · %2 days left"))
      .arg(planName, QString::number(days));
}

QString SettingsPresenter::planLine() const {
  return planText(planName(), auth_.planExpiresAt(), clock_.now());
}

bool SettingsPresenter::tunnel() const {
  return prefs_.desktopTunnel();
}

QString SettingsPresenter::modeLine() const {
  const bool blockedOnly = prefs_.domainRouting().mode == DomainRoutingMode::onlyBlocked;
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

int SettingsPresenter::languageIndex() const {
  const QString language = prefs_.language();
  if (language == QLatin1String("ru")) {
    return 1;
  }
  return language == QLatin1String("en") ? 2 : 0;
}

QString SettingsPresenter::supportLine() const {
  return QStringLiteral("telegram · ") + links_.supportHandle();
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
  if (index < 0 || index > 2 || index == languageIndex()) {
    return;
  }
  const QString code = QString::fromLatin1(kLanguageCodes[index]);
  L::init(index == 0 ? std::nullopt : std::optional<QString>(code));
  // The frame, and this screen with it, is rebuilt in the new language from here on.
  prefs_.setLanguage(code);
}

void SettingsPresenter::signOut() {
  runDetached(auth_.signOut(), QStringLiteral("sign-out"));
}

void SettingsPresenter::openMode() {
  if (askingHelper_) {
    return;
  }
  runDetached(runOpenMode(), QStringLiteral("service status"));
}

QCoro::Task<void> SettingsPresenter::runOpenMode() {
  QPointer<SettingsPresenter> self(this);
  askingHelper_ = true;
  std::optional<HelperStatus> status;
  QString failure;
  try {
    status = co_await bridge_.helperStatus();
  } catch (const std::exception& error) {
    failure = failureText(error);
  }
  if (!self) {
    co_return;
  }
  askingHelper_ = false;
  if (!view_->mounted()) {
    co_return;
  }
  if (!status) {
    ui_.showSnack(view_, {failure, {}, {}});
    co_return;
  }
  emit modeSheetReady(helperStatusMap(*status), vpn_.state() != VpnConnectionState::disconnected);
}

}  // namespace zanvi
