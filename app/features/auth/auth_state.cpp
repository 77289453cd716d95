/*
 * Holds the account session: tokens, e-mail, plan and status, mirrored in token storage. Signing
 * in, restoring or applying a session fills the members, announces the change and then starts a
 * background fetch of the plan. Each operation is a coroutine, so the object may be destroyed or
 * the session replaced while it waits. A QPointer detects the first; a serial number, raised
 * whenever a session is set or cleared, lets refreshes and plan fetches detect the second.
 */
#include "app/features/auth/auth_state.h"

#include <QCoroSignal>
#include <QPointer>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"

namespace zanvi {
namespace {

QString unavailableText() {
  return L::t(QString("Сервер сейчас недоступен. Попробуйте позже."),
              QString("The server is unavailable right now. Try again later."));
}

}  // namespace

AuthState::AuthState(TokenStorage& storage, const BuildSettings& settings, BackendTimeouts timeouts,
                     QObject* parent)
    : QObject(parent), _storage(storage), _api(settings, this, timeouts) {}

// Needs both tokens; with either missing the state stays as it was and nothing is emitted. The
// members are set only after the last read, so observers never see a half-restored session.
QCoro::Task<void> AuthState::restoreSession() {
  // Becomes null if this object is destroyed during a wait, so it must be tested after each
  // co_await before any member is touched.
  QPointer<AuthState> self(this);
  const std::optional<QString> access = co_await _storage.readAccessToken();
  const std::optional<QString> refresh = co_await _storage.readRefreshToken();
  if (!self || !access || !refresh) {
    co_return;
  }
  const std::optional<QString> email = co_await _storage.readEmail();
  if (!self) {
    co_return;
  }
  ++_sessionSerial;
  _accessToken = access;
  _refreshToken = refresh;
  _email = email;
  _status = AuthStatus::signedIn;
  emit changed();
  startAccountInfo();
}

QCoro::Task<void> AuthState::loginWithEmail(QString email, QString password) {
  co_await authRequest(false, email, password);
}

QCoro::Task<void> AuthState::registerWithEmail(QString email, QString password) {
  co_await authRequest(true, email, password);
}

// Shared path of login and registration. Loading is raised and the old error dropped before the
// request; each outcome that finds the object alive lowers loading again and emits.
QCoro::Task<void> AuthState::authRequest(bool registering, QString email, QString password) {
  QPointer<AuthState> self(this);
  const QString path = registering ? QString("/auth/register") : QString("/auth/login");
  _loading = true;
  _error.reset();
  emit changed();
  try {
    TokenReply reply;
    if (registering) {
      reply = co_await _api.registerAccount(email, password);
    } else {
      reply = co_await _api.login(email, password);
    }
    if (!self) {
      co_return;
    }
    if (reply.status != 200 && reply.status != 201) {
      _error = reply.error.value_or(
          L::t(QString("Не удалось выполнить запрос"), QString("The request failed")));
      _loading = false;
      emit changed();
      co_return;
    }
    ++_sessionSerial;
    _accessToken = reply.accessToken;
    _refreshToken = reply.refreshToken;
    // The server's form of the e-mail wins over the typed one.
    _email = reply.email.value_or(email);
    if (!_accessToken || !_refreshToken) {
      _error = L::t(QString("Сервер вернул неожиданный ответ. Попробуйте позже."),
                    QString("The server returned an unexpected response. Try again later."));
      _loading = false;
      emit changed();
      co_return;
    }
    // Stored before the status changes, so signedIn is announced only once the tokens are saved; a
    // throwing save ends in the handler below.
    co_await _storage.saveTokens(*_accessToken, _email, *_refreshToken);
    if (!self) {
      co_return;
    }
    _status = AuthStatus::signedIn;
    _loading = false;
    emit changed();
    startAccountInfo();
  } catch (const std::exception& failure) {
    if (!self) {
      co_return;
    }
    // No stack trace here: C++ exceptions carry none, and the failure text names the cause.
    diagnostic("_authRequest(" + path + ") failed: " + failureText(failure));
    _error = isOfflineFailure(failure) ? noInternetText() : unavailableText();
    _loading = false;
    emit changed();
  }
}

// Takes over a session obtained elsewhere. A missing e-mail keeps the one already held, and that
// is also what gets stored.
QCoro::Task<void> AuthState::applySession(QString accessToken, std::optional<QString> email,
                                          QString refreshToken) {
  QPointer<AuthState> self(this);
  ++_sessionSerial;
  _accessToken = accessToken;
  _refreshToken = refreshToken;
  if (email) {
    _email = email;
  }
  _error.reset();
  co_await _storage.saveTokens(accessToken, _email, refreshToken);
  if (!self) {
    co_return;
  }
  _status = AuthStatus::signedIn;
  emit changed();
  startAccountInfo();
}

// Lets one refresh run at a time: callers arriving meanwhile wait for refreshFinished and return
// the same result, so the refresh token is not sent twice in parallel.
QCoro::Task<bool> AuthState::refreshAccessToken() {
  QPointer<AuthState> self(this);
  if (_refreshing) {
    const bool shared = co_await qCoro(this, &AuthState::refreshFinished);
    co_return shared;
  }
  _refreshing = true;
  const bool ok = co_await runRefresh();
  if (self) {
    // Cleared before the signal, so a waiter resumed by it can start a new refresh instead of
    // waiting for a signal already sent.
    _refreshing = false;
    emit refreshFinished(ok);
  }
  co_return ok;
}

QCoro::Task<bool> AuthState::runRefresh() {
  QPointer<AuthState> self(this);
  if (!_refreshToken) {
    co_return false;
  }
  // Remembers which session the request belongs to. If it is 4 here and a sign-out raises it to 5
  // during the wait, the reply is dropped rather than reviving the old session.
  const quint64 serial = _sessionSerial;
  try {
    const TokenReply reply = co_await _api.refresh(*_refreshToken);
    if (!self || serial != _sessionSerial || reply.status != 200 || !reply.accessToken ||
        !reply.refreshToken) {
      co_return false;
    }
    co_await _storage.saveTokens(*reply.accessToken, _email, *reply.refreshToken);
    // Saving waits too, so the session is compared again before the members take the new pair.
    if (!self || serial != _sessionSerial) {
      co_return false;
    }
    _accessToken = reply.accessToken;
    _refreshToken = reply.refreshToken;
    emit changed();
    co_return true;
  } catch (const std::exception&) {
    co_return false;
  }
}

void AuthState::continueAsGuest() {
  _status = AuthStatus::guest;
  emit changed();
}

// Memory is wiped before the first wait, so the tokens are gone from here even if clearing the
// storage fails; that failure is still announced and then passed to the caller.
QCoro::Task<void> AuthState::clearLocalSession() {
  QPointer<AuthState> self(this);
  ++_sessionSerial;
  _status = AuthStatus::guest;
  _email.reset();
  _accessToken.reset();
  _refreshToken.reset();
  _plan.reset();
  _planExpiresAt.reset();
  _error.reset();
  try {
    co_await _storage.clear();
  } catch (...) {
    if (self) {
      emit changed();
    }
    throw;
  }
  if (self) {
    emit changed();
  }
}

QCoro::Task<void> AuthState::signOut() {
  QPointer<AuthState> self(this);
  // Copied first, because clearing the session resets the member and the server's logout still
  // needs the token.
  const std::optional<QString> refresh = _refreshToken;
  co_await clearLocalSession();
  if (!self || !refresh) {
    co_return;
  }
  try {
    co_await _api.logout(*refresh);
  } catch (const std::exception&) {
    // Offline or refused: the local session is already gone, which is what counts.
  }
}

// An empty result means the account was deleted; only then is the local session cleared. A refusal
// returns its text and leaves the session alone.
QCoro::Task<std::optional<QString>> AuthState::deleteAccount(QString password) {
  QPointer<AuthState> self(this);
  try {
    const std::optional<QString> error = co_await _api.deleteAccount(password);
    if (!error && self) {
      co_await clearLocalSession();
    }
    co_return error;
  } catch (const std::exception& failure) {
    diagnostic("deleteAccount failed: " + failureText(failure));
    co_return unavailableText();
  }
}

QCoro::Task<std::optional<QString>> AuthState::requestPasswordReset(QString email) {
  try {
    co_return co_await _api.requestPasswordReset(email);
  } catch (const std::exception& failure) {
    diagnostic("requestPasswordReset failed: " + failureText(failure));
    co_return unavailableText();
  }
}

// Emits only when there was an error to drop.
void AuthState::clearError() {
  if (_error) {
    _error.reset();
    emit changed();
  }
}

QCoro::Task<void> AuthState::refreshAccountInfo() {
  QPointer<AuthState> self(this);
  if (!_accessToken) {
    co_return;
  }
  const quint64 serial = _sessionSerial;
  try {
    const std::optional<AccountInfo> info = co_await _api.accountInfo();
    // A reply that arrives after the session changed would show one account's plan under another,
    // so it is discarded.
    if (!self || !info || serial != _sessionSerial) {
      co_return;
    }
    _plan = info->plan;
    _planExpiresAt = info->planExpiresAt;
    emit changed();
  } catch (...) {
    // Account info is a background nicety: every failure leaves the state as it was.
  }
}

void AuthState::startAccountInfo() {
  // The task is deliberately not awaited: a QCoro coroutine starts at once and keeps running after
  // its Task is dropped. Nobody would see an exception from it, which is why the callee catches
  // everything.
  refreshAccountInfo();
}

}  // namespace zanvi
