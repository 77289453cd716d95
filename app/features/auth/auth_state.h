#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

#include "app/core/api/backend_client.h"
#include "app/core/storage/token_storage.h"
#include "engine/build_settings.h"

namespace zanvi {

namespace auth_enums {
Q_NAMESPACE
enum class AuthStatus { signedOut, guest, signedIn };
Q_ENUM_NS(AuthStatus)
}  // namespace auth_enums
using auth_enums::AuthStatus;

// The app-wide account session. Observable: `changed()` follows every change synchronously.
// Operations never throw to the UI, except that a failing store write ends as the operation's
// failure text (or, for sign-out, an exception after the session is cleared in memory).
class AuthState : public QObject, public TokenSession {
  Q_OBJECT
  Q_PROPERTY(zanvi::auth_enums::AuthStatus status READ status NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)  // empty when none
  Q_PROPERTY(QString email READ emailText NOTIFY changed)  // empty when none
  Q_PROPERTY(QString plan READ planText NOTIFY changed)    // empty when none ("free")
  Q_PROPERTY(QDateTime planExpiresAt READ planExpiresAtValue NOTIFY changed)  // invalid: none

 public:
  AuthState(TokenStorage& storage, const BuildSettings& settings, BackendTimeouts timeouts = {},
            QObject* parent = nullptr);

  BackendClient& api() { return _api; }

  AuthStatus status() const { return _status; }
  bool signedIn() const { return _status == AuthStatus::signedIn; }
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<QString>& email() const { return _email; }
  const std::optional<QString>& accessToken() const { return _accessToken; }
  const std::optional<QString>& refreshToken() const { return _refreshToken; }
  const std::optional<QString>& plan() const { return _plan; }
  const std::optional<QDateTime>& planExpiresAt() const { return _planExpiresAt; }
  QString errorText() const { return _error.value_or(QString()); }
  QString emailText() const { return _email.value_or(QString()); }
  QString planText() const { return _plan.value_or(QString()); }
  QDateTime planExpiresAtValue() const { return _planExpiresAt.value_or(QDateTime()); }

  // Signed in when both stored tokens are present; otherwise nothing changes.
  QCoro::Task<void> restoreSession();
  QCoro::Task<void> loginWithEmail(QString email, QString password);
  QCoro::Task<void> registerWithEmail(QString email, QString password);
  // Adopts tokens obtained elsewhere (Telegram sign-in).
  QCoro::Task<void> applySession(QString accessToken, std::optional<QString> email,
                                 QString refreshToken);
  // Concurrent callers share one refresh, so a rotating refresh token is spent only once.
  QCoro::Task<bool> refreshAccessToken() override;
  std::optional<QString> currentAccessToken() const override { return _accessToken; }
  Q_INVOKABLE void continueAsGuest();
  QCoro::Task<void> signOut();
  // None when the account is gone, else the text to show.
  QCoro::Task<std::optional<QString>> deleteAccount(QString password);
  QCoro::Task<std::optional<QString>> requestPasswordReset(QString email);
  Q_INVOKABLE void clearError();
  // The plan and its end; every failure is silent.
  QCoro::Task<void> refreshAccountInfo();

 signals:
  void changed();
  void refreshFinished(bool ok);

 private:
  QCoro::Task<void> authRequest(bool registering, QString email, QString password);
  QCoro::Task<bool> runRefresh();
  QCoro::Task<void> clearLocalSession();
  void startAccountInfo();

  TokenStorage& _storage;
  BackendClient _api;
  AuthStatus _status = AuthStatus::signedOut;
  bool _loading = false;
  std::optional<QString> _error;
  std::optional<QString> _email;
  std::optional<QString> _accessToken;
  std::optional<QString> _refreshToken;
  std::optional<QString> _plan;
  std::optional<QDateTime> _planExpiresAt;
  bool _refreshing = false;
  // Bumped whenever the session is replaced or cleared; late replies for an older one are dropped.
  quint64 _sessionSerial = 0;
};

}  // namespace zanvi
