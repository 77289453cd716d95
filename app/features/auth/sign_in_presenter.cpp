#include "app/features/auth/sign_in_presenter.h"

#include <QCoro/QCoroTask>

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/api/telegram_login_service.h"
#include "app/core/detached_task.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/core/ui/ui_ports.h"
#include "app/features/auth/account_checks.h"
#include "app/features/auth/auth_state.h"
#include "app/features/auth/telegram_login_poller.h"

namespace zanvi {

SignInPresenter::SignInPresenter(Deps deps, std::unique_ptr<TelegramLoginService> telegram,
                                 Ports ports, ViewContextPtr view, QObject* parent)
    : QObject(parent),
      auth_(deps.auth),
      telegram_(std::move(telegram)),
      clock_(deps.clock),
      ui_(deps.ui),
      ports_(std::move(ports)),
      view_(std::move(view)) {
  connect(&auth_, &AuthState::changed, this, &SignInPresenter::changed);
}

// The poller goes before the service it polls through.
SignInPresenter::~SignInPresenter() {
  delete poller_.data();
}

QString SignInPresenter::error() const {
  return localError_.value_or(auth_.errorText());
}

void SignInPresenter::signIn(const QString& email, const QString& password) {
  runDetached(runSignIn(false, email.trimmed(), password), QStringLiteral("sign-in"));
}

void SignInPresenter::signUp(const QString& email, const QString& password, const QString& repeat) {
  localError_ = registrationError(email, password, repeat);
  emit changed();
  if (localError_) {
    return;
  }
  runDetached(runSignIn(true, email.trimmed(), password), QStringLiteral("registration"));
}

QCoro::Task<void> SignInPresenter::runSignIn(bool registering, QString email, QString password) {
  QPointer<SignInPresenter> self(this);
  if (registering) {
    co_await auth_.registerWithEmail(std::move(email), std::move(password));
  } else {
    co_await auth_.loginWithEmail(std::move(email), std::move(password));
  }
  if (self) {
    finishIfSignedIn();
  }
}

void SignInPresenter::finishIfSignedIn() {
  if (view_->mounted() && auth_.signedIn()) {
    emit done();
  }
}

void SignInPresenter::startTelegram() {
  if (telegramStarting_ || poller_) {
    return;
  }
  runDetached(runTelegram(), QStringLiteral("Telegram sign-in"));
}

QCoro::Task<void> SignInPresenter::runTelegram() {
  QPointer<SignInPresenter> self(this);
  telegramStarting_ = true;
  emit changed();
  std::optional<TelegramLoginStart> start;
  try {
    start = co_await telegram_->start();
  } catch (const std::exception& failure) {
    diagnostic(QStringLiteral("Telegram sign-in start failed: ") + failureText(failure));
  }
  if (!self) {
    co_return;
  }
  telegramStarting_ = false;
  emit changed();
  if (!view_->mounted()) {
    co_return;
  }
  if (!start) {
    ui_.showSnack(view_, {L::t("Вход через Telegram сейчас недоступен",
                               "Telegram sign-in is unavailable right now"),
                          {},
                          {}});
    co_return;
  }
  ports_.openUrl(QUrl(start->url));
  poller_ = new TelegramLoginPoller(*telegram_, auth_, *start, clock_, this);
  emit telegramWaiting(poller_);
}

void SignInPresenter::telegramClosed(const QVariant& result) {
  if (poller_) {
    poller_->close();
    poller_->deleteLater();
    poller_.clear();
  }
  if (result.typeId() == QMetaType::Bool && result.toBool()) {
    finishIfSignedIn();
  }
}

void SignInPresenter::openBot() {
  if (poller_) {
    ports_.openUrl(QUrl(poller_->url()));
  }
}

void SignInPresenter::continueAsGuest() {
  auth_.continueAsGuest();
}

}  // namespace zanvi
