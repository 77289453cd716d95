#include "app/features/servers/server_link_presenter.h"

#include <QPointer>
#include <QUrl>

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/features/home/connect_flow.h"

namespace zanvi {

ServerLinkPresenter::ServerLinkPresenter(Ports ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {}

void ServerLinkPresenter::load(const QString& serverId) {
  if (!ports_.signedIn || !ports_.signedIn()) {
    state_ = QStringLiteral("signedOut");
    error_ = L::t(QStringLiteral("Войдите в аккаунт, чтобы получить ключ для этого сервера."),
                  QStringLiteral("Sign in to get a key for this server."));
    emit changed();
    return;
  }
  [[maybe_unused]] auto task = fetch(serverId);
}

QCoro::Task<void> ServerLinkPresenter::fetch(QString serverId) {
  QPointer<ServerLinkPresenter> self(this);
  state_ = QStringLiteral("loading");
  error_.clear();
  emit changed();
  QString failure;
  try {
    VpnLinkResult result = co_await ports_.fetchLink(serverId);
    if (!self) {
      co_return;
    }
    result_ = std::move(result);
    state_ = QStringLiteral("ready");
    emit changed();
    co_return;
  } catch (const AuthRequiredException&) {
    failure = L::t(QStringLiteral("Сессия истекла — войдите снова."),
                   QStringLiteral("Session expired — sign in again."));
  } catch (const std::exception& e) {
    failure = ConnectFlow::humanizeError(failureText(e));
  }
  if (!self) {
    co_return;
  }
  state_ = QStringLiteral("failed");
  error_ = failure;
  emit changed();
}

void ServerLinkPresenter::copy() {
  if (state_ != QLatin1String("ready")) {
    return;
  }
  if (ports_.copyText) {
    ports_.copyText(result_.link);
  }
  copied_ = true;
  emit changed();
}

void ServerLinkPresenter::openSubscription() {
  if (!result_.subscriptionUrl || !ports_.openUrl) {
    return;
  }
  // The address comes from the backend: only a web page is handed to the system to open.
  const QUrl url(*result_.subscriptionUrl, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    diagnostic(QStringLiteral("subscription page refused: not a web address"));
    return;
  }
  ports_.openUrl(*result_.subscriptionUrl);
}

}  // namespace zanvi
