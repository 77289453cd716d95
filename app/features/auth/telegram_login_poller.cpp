/*
 * Polls the backend for the fate of one Telegram login code and applies the resulting session.
 * `open` starts the ticker, and each tick either expires the code or sends one poll whose answer
 * may end the waiting. `_state` leaves `waiting` once the outcome is known, while `_shown` tells
 * whether the sheet still wants it.
 */
#include "app/features/auth/telegram_login_poller.h"

#include <QPointer>

#include "app/core/api/api_errors.h"
#include "app/core/api/telegram_login_service.h"
#include "app/core/l10n/l.h"
#include "app/features/auth/auth_state.h"

namespace zanvi {

TelegramLoginPoller::TelegramLoginPoller(TelegramLoginService& service, AuthState& auth,
                                         TelegramLoginStart start, Clock& clock, QObject* parent)
    : QObject(parent), _service(service), _auth(auth), _start(std::move(start)), _clock(clock) {}

TelegramLoginPoller::~TelegramLoginPoller() = default;

QString TelegramLoginPoller::botLabel() const {
  return _start.botUsername.isEmpty() ? QStringLiteral("Telegram")
                                      : QStringLiteral("@") + _start.botUsername;
}

QString TelegramLoginPoller::instructions() const {
  return L::t(
      QStringLiteral("Мы открыли бота ") + botLabel() +
          QStringLiteral(". Нажмите в нём «Start» или «Войти» — и это окно закроется само."),
      QStringLiteral("We opened the ") + botLabel() +
          QStringLiteral(" bot. Tap “Start” or “Sign in” there — this sheet closes by itself."));
}

QString TelegramLoginPoller::waitingLine() const {
  return L::t(QStringLiteral("ждём подтверждения · код ") + _start.code,
              QStringLiteral("waiting for confirmation · code ") + _start.code)
      .toUpper();
}

void TelegramLoginPoller::open() {
  // A poller serves one showing: once closed or finished, its state is no longer `waiting` and it
  // cannot be reopened.
  if (_shown || _state != State::waiting) {
    return;
  }
  _shown = true;
  _ticker = _clock.every(kTick, [this] { tick(); });
}

void TelegramLoginPoller::close() {
  _shown = false;
  stop();
  // An outcome already reached is kept; only an unfinished wait becomes `closed`.
  if (_state == State::waiting) {
    _state = State::closed;
    emit changed();
  }
}

void TelegramLoginPoller::stop() {
  // The null ticker also marks that polling has ended, which `polling()` and the handler in `tick`
  // rely on.
  _ticker.reset();
}

QCoro::Task<void> TelegramLoginPoller::tick() {
  // Ticks do not queue up: if a poll takes 7 s, the ticks 3 s and 6 s after it started return
  // here.
  if (_inFlight || !_shown || _state != State::waiting) {
    co_return;
  }
  QPointer<TelegramLoginPoller> self(this);
  // The comparison is strict, so a tick exactly at `expiresAt` still polls.
  if (_clock.now() > _start.expiresAt) {
    stop();
    _state = State::expired;
    _error =
        L::t(QString("Код истёк — попробуйте ещё раз"), QString("The code expired — try again"));
    emit changed();
    co_return;
  }
  _inFlight = true;
  try {
    const TelegramLoginResult result = co_await _service.poll(_start.code);
    if (!self) {
      co_return;
    }
    // The sheet closed while the request was out, so the answer is dropped, even a confirmation.
    if (!_shown) {
      _inFlight = false;
      co_return;
    }
    if (result.confirmed()) {
      // Stopped before the session is applied, so that a null ticker in the handler below means
      // the poll itself had succeeded.
      stop();
      co_await _auth.applySession(*result.accessToken, result.email, *result.refreshToken);
      if (!self) {
        co_return;
      }
      _state = State::confirmed;
      emit changed();
      // A listener of `changed()` may have closed the sheet already.
      if (_shown) {
        _shown = false;
        emit confirmed();
      }
    } else if (result.status != QLatin1String("pending")) {
      stop();
      _state = State::rejected;
      _error = L::t(QString("Вход не подтверждён (") + result.status + QString(")"),
                    QString("Sign-in not confirmed (") + result.status + QString(")"));
      emit changed();
    }
  } catch (const std::exception& failure) {
    if (!self) {
      co_return;
    }
    if (!_ticker && _state == State::waiting && _shown) {
      // Saving the confirmed session failed: say so instead of waiting for a code now spent.
      _state = State::rejected;
      _error = failureText(failure);
      emit changed();
    }
    // Otherwise a network failure, time-out or refused reply: the next tick polls again.
  }
  _inFlight = false;
}

}  // namespace zanvi
