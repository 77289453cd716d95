/*
 * Carries the typed password to the session's account deletion and turns the answer into dialog
 * state. `submit` raises `_busy` and detaches `run`, which reports success through `deleted()` or
 * stores the failure text.
 */
#include "app/features/auth/delete_account_presenter.h"

#include <QPointer>

#include "app/core/detached_task.h"
#include "app/core/fx/app_fx.h"
#include "app/features/auth/auth_state.h"

namespace zanvi {

DeleteAccountPresenter::DeleteAccountPresenter(AuthState& auth, AppFx& fx, ViewContextPtr view,
                                               QObject* parent)
    : QObject(parent), _auth(auth), _fx(fx), _view(std::move(view)) {}

void DeleteAccountPresenter::submit(const QString& password) {
  if (_busy) {
    return;
  }
  _busy = true;
  _error.reset();
  emit changed();
  runDetached(run(password), QStringLiteral("account deletion"));
}

QCoro::Task<void> DeleteAccountPresenter::run(QString password) {
  QPointer<DeleteAccountPresenter> self(this);
  const std::optional<QString> failure = co_await _auth.deleteAccount(std::move(password));
  if (!self || !_view->mounted()) {
    co_return;
  }
  // `_busy` stays true after success, so a further submit does nothing.
  if (!failure) {
    emit deleted();
    co_return;
  }
  _fx.error();
  _busy = false;
  _error = failure;
  emit changed();
}

}  // namespace zanvi
