/*
 * Fetches one server's share link and reports progress through a single state, emitting changed
 * after each step so that the view reads the properties again. load checks the sign-in and starts
 * fetch, which stores either the result or an error text; copy and openSubscription then work on
 * the stored result. The signedIn, copyText and openUrl ports may be unset, but fetchLink is
 * called without a check and must be set.
 */
#include "app/features/servers/server_link_presenter.h"

#include <QPointer>
#include <QUrl>

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/features/home/key_failures.h"

namespace zanvi {

ServerLinkPresenter::ServerLinkPresenter(Ports ports, QObject* parent)
    : QObject(parent), _ports(std::move(ports)) {}

QString ServerLinkPresenter::state() const {
  switch (_state) {
    case State::SignedOut:
      return QStringLiteral("signedOut");
    case State::Loading:
      return QStringLiteral("loading");
    case State::Failed:
      return QStringLiteral("failed");
    case State::Ready:
      break;
  }
  return QStringLiteral("ready");
}

void ServerLinkPresenter::load(const QString& serverId) {
  if (!_ports.signedIn || !_ports.signedIn()) {
    _state = State::SignedOut;
    _error = L::t(QStringLiteral("Войдите в аккаунт, чтобы получить ключ для этого сервера."),
                  QStringLiteral("Sign in to get a key for this server."));
    emit changed();
    return;
  }
  [[maybe_unused]] auto task = fetch(serverId);
}

QCoro::Task<void> ServerLinkPresenter::fetch(QString serverId) {
  QPointer<ServerLinkPresenter> self(this);
  _state = State::Loading;
  _error.clear();
  emit changed();
  QString failure;
  try {
    VpnLinkResult result = co_await _ports.fetchLink(serverId);
    // The presenter may have been destroyed while the request ran; no member may be touched then.
    if (!self) {
      co_return;
    }
    _result = std::move(result);
    _state = State::Ready;
    emit changed();
    co_return;
  } catch (const AuthRequiredException&) {
    failure = L::t(QStringLiteral("Сессия истекла — войдите снова."),
                   QStringLiteral("Session expired — sign in again."));
  } catch (const std::exception& e) {
    failure = humanizeError(e);
  }
  if (!self) {
    co_return;
  }
  _state = State::Failed;
  _error = failure;
  emit changed();
}

void ServerLinkPresenter::copy() {
  // fetch does not clear _result when it starts, so outside Ready it may hold an earlier link or
  // none at all.
  if (_state != State::Ready) {
    return;
  }
  if (_ports.copyText) {
    _ports.copyText(_result.link);
  }
  _copied = true;
  emit changed();
}

void ServerLinkPresenter::openSubscription() {
  if (!_result.subscriptionUrl || !_ports.openUrl) {
    return;
  }
  // The address comes from the backend: only a web page is handed to the system to open.
  const QUrl url(*_result.subscriptionUrl, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    diagnostic(QStringLiteral("subscription page refused: not a web address"));
    return;
  }
  _ports.openUrl(*_result.subscriptionUrl);
}

}  // namespace zanvi
