// The presenters of the sign-in pages, the Telegram wait sheet, settings, the referral sheet and
// the FAQ.

#include <QClipboard>
#include <QGuiApplication>

#include <chrono>

#include "app/app_objects.h"
#include "app/core/api/referrals_service.h"
#include "app/core/api/telegram_login_service.h"
#include "app/core/site_links.h"
#include "app/features/auth/delete_account_presenter.h"
#include "app/features/auth/password_reset_presenter.h"
#include "app/features/auth/sign_in_presenter.h"
#include "app/features/settings/referral_presenter.h"
#include "app/features/settings/settings_presenter.h"
#include "app/wiring/presenters.h"
#include "app/wiring/url_opening.h"

namespace zanvi {

// The presenter gets openExternally as its opener, so addresses opened through it must pass
// safeOutsideUrl; settings and referral get openOwnUrl, which does no such check.
SignInPresenter* Presenters::signIn(QObject* owner) {
  AppObjects& o = _objects;
  const SiteLinks links(o.settings);
  // The time source below copies this pointer, so the clock has to outlive the login service,
  // which moves into the presenter.
  Clock* clock = o.clock;
  auto telegram = std::make_unique<TelegramLoginService>(o.settings, std::chrono::seconds(12),
                                                         [clock] { return clock->now(); });
  return kept(new SignInPresenter({*o.auth, *o.clock, *o.ui}, std::move(telegram),
                                  {openExternally, links.terms(), links.privacy()},
                                  viewContextFor(owner), owner));
}

// As in the other methods here, the presenter works on the shared objects themselves and not on
// copies, so they must outlive it.
PasswordResetPresenter* Presenters::passwordReset(QObject* owner) {
  AppObjects& o = _objects;
  return kept(new PasswordResetPresenter(*o.auth, viewContextFor(owner), owner));
}

DeleteAccountPresenter* Presenters::deleteAccount(QObject* owner) {
  AppObjects& o = _objects;
  return kept(new DeleteAccountPresenter(*o.auth, *o.fx, viewContextFor(owner), owner));
}

// The core log's path and URI are worked out now, as the presenter is built, and not when the log
// is opened.
SettingsPresenter* Presenters::settings(QObject* owner) {
  AppObjects& o = _objects;
  return kept(new SettingsPresenter(
      {*o.auth, *o.prefs, *o.fx, *o.bridge, *o.vpn, *o.ui, *o.clock}, SiteLinks(o.settings),
      {openOwnUrl, DesktopBridge::coreLogPath(), DesktopBridge::coreLogUri()},
      viewContextFor(owner), owner));
}

ReferralPresenter* Presenters::referral(QObject* owner) {
  AppObjects& o = _objects;
  // The service is built on the API object of the shared auth state, then handed over to the
  // presenter, which becomes its owner.
  auto service = std::make_unique<ReferralsService>(o.auth->api(),
                                                    QString::fromStdString(o.settings.siteOrigin));
  // The clipboard is looked up at each copy, so the lambda captures nothing. No view context is
  // passed here, unlike in the methods above.
  return kept(new ReferralPresenter(
      std::move(service), SiteLinks(o.settings),
      {openOwnUrl, [](const QString& text) { QGuiApplication::clipboard()->setText(text); }},
      owner));
}

}  // namespace zanvi
