#include "app/features/auth/delete_account_presenter.h"

#include <QPointer>

#include "app/core/detached_task.h"
#include "app/core/fx/app_fx.h"
#include "app/features/auth/auth_state.h"

namespace zanvi {

DeleteAccountPresenter::DeleteAccountPresenter(AuthState& auth, AppFx& fx, ViewContextPtr view,
                                               QObject* parent)
    : QObject(parent), auth_(auth), fx_(fx), view_(std::move(view)) {}

void DeleteAccountPresenter::submit(const QString& password) {
  if (busy_) {
    return;
  }
  busy_ = true;
  error_.reset();
  emit changed();
  runDetached(run(password), QStringLiteral("account deletion"));
}

QCoro::Task<void> DeleteAccountPresenter::run(QString password) {
  QPointer<DeleteAccountPresenter> self(this);
  const std::optional<QString> failure = co_await auth_.deleteAccount(std::move(password));
  if (!self || !view_->mounted()) {
    co_return;
  }
  if (!failure) {
    emit deleted();
    co_return;
  }
  fx_.error();
  busy_ = false;
  error_ = failure;
  emit changed();
}

}  // namespace zanvi
