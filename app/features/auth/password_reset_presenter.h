#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "app/core/ui/view_context.h"

namespace zanvi {

class AuthState;

// The password-reset screen: sending, sent and its error. Once sent, the form is gone for good.
class PasswordResetPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool sent READ sent NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)  // empty when none
  // The confirmation text for the address the link went to.
  Q_PROPERTY(QString sentText READ sentText NOTIFY changed)

 public:
  PasswordResetPresenter(AuthState& auth, ViewContextPtr view, QObject* parent = nullptr);

  bool sending() const { return _sending; }
  bool sent() const { return _sent; }
  QString error() const { return _error.value_or(QString()); }
  QString sentText() const;

  Q_INVOKABLE void submit(const QString& email);

 signals:
  void changed();

 private:
  QCoro::Task<void> run(QString email);

  AuthState& _auth;
  ViewContextPtr _view;
  bool _sending = false;
  bool _sent = false;
  std::optional<QString> _error;
  QString _email;
};

}  // namespace zanvi
