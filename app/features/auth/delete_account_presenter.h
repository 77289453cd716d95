#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "app/core/ui/view_context.h"

namespace zanvi {

class AppFx;
class AuthState;

// The account deletion dialog: busy while the backend decides, the refusal's text after.
class DeleteAccountPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)  // empty when none

 public:
  DeleteAccountPresenter(AuthState& auth, AppFx& fx, ViewContextPtr view,
                         QObject* parent = nullptr);

  bool busy() const { return _busy; }
  QString error() const { return _error.value_or(QString()); }

  // The password as typed.
  Q_INVOKABLE void submit(const QString& password);

 signals:
  void changed();
  // The account is gone: the dialog closes and says so.
  void deleted();

 private:
  QCoro::Task<void> run(QString password);

  AuthState& _auth;
  AppFx& _fx;
  ViewContextPtr _view;
  bool _busy = false;
  std::optional<QString> _error;
};

}  // namespace zanvi
