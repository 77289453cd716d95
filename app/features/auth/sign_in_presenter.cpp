/*
 * Drives e-mail sign-in, registration and the start of a Telegram sign-in against the shared
 * session. The e-mail paths run detached and end in `finishIfSignedIn`, which reads the outcome
 * from the session itself. The Telegram path creates a poller, hands it to the wait sheet and
 * comes back through `telegramClosed`, which ends in the same check.
 */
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
      _auth(deps.auth),
      _telegram(std::move(telegram)),
      _clock(deps.clock),
      _ui(deps.ui),
      _ports(std::move(ports)),
      _view(std::move(view)) {
  // `error()` falls back to the session's text, so a session change must also notify this
  // presenter's bindings.
  connect(&_auth, &AuthState::changed, this, &SignInPresenter::changed);
}

// The poller goes before the service it polls through.
SignInPresenter::~SignInPresenter() {
  // Left to its QObject parent, the poller would be deleted only after the member `_telegram` is
  // gone.
  delete _poller.data();
}

QString SignInPresenter::error() const {
  return _localError.value_or(_auth.errorText());
}

void SignInPresenter::signIn(const QString& email, const QString& password) {
  runDetached(runSignIn(false, email.trimmed(), password), QStringLiteral("sign-in"));
}

void SignInPresenter::signUp(const QString& email, const QString& password, const QString& repeat) {
  // Assigned on every attempt, so a registration that passes the checks also clears the text of
  // the previous one.
  _localError = registrationError(email, password, repeat);
  emit changed();
  if (_localError) {
    return;
  }
  runDetached(runSignIn(true, email.trimmed(), password), QStringLiteral("registration"));
}

QCoro::Task<void> SignInPresenter::runSignIn(bool registering, QString email, QString password) {
  QPointer<SignInPresenter> self(this);
  if (registering) {
    co_await _auth.registerWithEmail(std::move(email), std::move(password));
  } else {
    co_await _auth.loginWithEmail(std::move(email), std::move(password));
  }
  if (self) {
    finishIfSignedIn();
  }
}

void SignInPresenter::finishIfSignedIn() {
  if (_view->mounted() && _auth.signedIn()) {
    emit done();
  }
}

void SignInPresenter::startTelegram() {
  // The flag covers the wait for the backend's code, the poller the time from then until the sheet
  // closes.
  if (_telegramStarting || _poller) {
    return;
  }
  runDetached(runTelegram(), QStringLiteral("Telegram sign-in"));
}

QCoro::Task<void> SignInPresenter::runTelegram() {
  QPointer<SignInPresenter> self(this);
  _telegramStarting = true;
  emit changed();
  std::optional<TelegramLoginStart> start;
  try {
    start = co_await _telegram->start();
  } catch (const std::exception& failure) {
    diagnostic(QStringLiteral("Telegram sign-in start failed: ") + failureText(failure));
  }
  if (!self) {
    co_return;
  }
  _telegramStarting = false;
  emit changed();
  if (!_view->mounted()) {
    co_return;
  }
  if (!start) {
    _ui.showSnack(_view, {L::t("Вход через Telegram сейчас недоступен",
                               "Telegram sign-in is unavailable right now"),
                          {},
                          {}});
    co_return;
  }
  _ports.openUrl(QUrl(start->url));
  _poller = new TelegramLoginPoller(*_telegram, _auth, *start, _clock, this);
  emit telegramWaiting(_poller);
}

void SignInPresenter::telegramClosed(const QVariant& result) {
  if (_poller) {
    _poller->close();
    _poller->deleteLater();
    // `deleteLater` leaves the pointer set until the event loop runs; clearing it lets
    // `startTelegram` work at once.
    _poller.clear();
  }
  // The type is checked first because QVariant would also convert, say, the number 1 to true.
  if (result.typeId() == QMetaType::Bool && result.toBool()) {
    finishIfSignedIn();
  }
}

void SignInPresenter::openBot() {
  if (_poller) {
    _ports.openUrl(QUrl(_poller->url()));
  }
}

void SignInPresenter::continueAsGuest() {
  _auth.continueAsGuest();
}

}  // namespace zanvi
