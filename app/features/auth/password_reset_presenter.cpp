#include "app/features/auth/password_reset_presenter.h"

#include <QPointer>

#include "app/core/detached_task.h"
#include "app/core/l10n/l.h"
#include "app/features/auth/account_checks.h"
#include "app/features/auth/auth_state.h"

namespace zanvi {

PasswordResetPresenter::PasswordResetPresenter(AuthState& auth, ViewContextPtr view,
                                               QObject* parent)
    : QObject(parent), auth_(auth), view_(std::move(view)) {}

QString PasswordResetPresenter::sentText() const {
  return L::t(QStringLiteral("Если аккаунт с адресом ") + email_ +
                  QStringLiteral(" существует, мы отправили на него письмо со ссылкой для сброса "
                                 "пароля. Ссылка действует один час."),
              QStringLiteral("If an account for ") + email_ +
                  QStringLiteral(" exists, we have sent it an email with a reset link. The link "
                                 "is valid for one hour."));
}

void PasswordResetPresenter::submit(const QString& email) {
  if (sending_ || sent_) {
    return;
  }
  if (auto invalid = resetEmailError(email)) {
    error_ = invalid;
    emit changed();
    return;
  }
  sending_ = true;
  error_.reset();
  emit changed();
  runDetached(run(email.trimmed()), QStringLiteral("password reset"));
}

QCoro::Task<void> PasswordResetPresenter::run(QString email) {
  QPointer<PasswordResetPresenter> self(this);
  const std::optional<QString> failure = co_await auth_.requestPasswordReset(email);
  if (!self || !view_->mounted()) {
    co_return;
  }
  sending_ = false;
  error_ = failure;
  sent_ = !failure;
  email_ = email;
  emit changed();
}

}  // namespace zanvi
