/*
 * Checks an address locally, asks the session for a reset letter and keeps the outcome for the
 * screen. `submit` validates and starts the detached `run`, which records either a failure text or
 * the sent state.
 */
#include "app/features/auth/password_reset_presenter.h"

#include <QPointer>

#include "app/core/detached_task.h"
#include "app/core/l10n/l.h"
#include "app/features/auth/account_checks.h"
#include "app/features/auth/auth_state.h"

namespace zanvi {

PasswordResetPresenter::PasswordResetPresenter(AuthState& auth, ViewContextPtr view,
                                               QObject* parent)
    : QObject(parent), _auth(auth), _view(std::move(view)) {}

QString PasswordResetPresenter::sentText() const {
  return L::t(QStringLiteral("Если аккаунт с адресом ") + _email +
                  QStringLiteral(" существует, мы отправили на него письмо со ссылкой для сброса "
                                 "пароля. Ссылка действует один час."),
              QStringLiteral("If an account for ") + _email +
                  QStringLiteral(" exists, we have sent it an email with a reset link. The link "
                                 "is valid for one hour."));
}

void PasswordResetPresenter::submit(const QString& email) {
  // A failed request leaves both flags false, so the user may try again; after success the form
  // stays locked.
  if (_sending || _sent) {
    return;
  }
  if (auto invalid = resetEmailError(email)) {
    _error = invalid;
    emit changed();
    return;
  }
  _sending = true;
  _error.reset();
  emit changed();
  runDetached(run(email.trimmed()), QStringLiteral("password reset"));
}

QCoro::Task<void> PasswordResetPresenter::run(QString email) {
  QPointer<PasswordResetPresenter> self(this);
  const std::optional<QString> failure = co_await _auth.requestPasswordReset(email);
  if (!self || !_view->mounted()) {
    co_return;
  }
  // All four fields change before the signal, since its listeners may read `sentText()`, which is
  // built from `_email`, the trimmed address.
  _sending = false;
  _error = failure;
  _sent = !failure;
  _email = email;
  emit changed();
}

}  // namespace zanvi
