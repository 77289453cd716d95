#include "app/core/api/http_client.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "app/core/api/api_errors.h"

namespace zanvi {
namespace {

// Qt's error code says what happened; its message says it in the system's words.
NetworkFailureKind kindOf(QNetworkReply::NetworkError code, const QString& message) {
  switch (code) {
    case QNetworkReply::HostNotFoundError:
      return NetworkFailureKind::hostLookup;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
      return NetworkFailureKind::refused;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
      return NetworkFailureKind::closedEarly;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
      return NetworkFailureKind::unreachable;
    case QNetworkReply::SslHandshakeFailedError:
      return NetworkFailureKind::tls;
    case QNetworkReply::UnknownNetworkError:
      // Qt folds the socket's "network unreachable" into this code; its message is the only
      // thing that tells it apart, so it is read here, once, where the value is made.
      return message.contains(QLatin1String("unreachable"), Qt::CaseInsensitive)
                 ? NetworkFailureKind::unreachable
                 : NetworkFailureKind::other;
    default:
      return NetworkFailureKind::other;
  }
}

}  // namespace

HttpClient::HttpClient(std::optional<QNetworkProxy> proxy)
    : _proxy(proxy.value_or(QNetworkProxy(QNetworkProxy::NoProxy))) {}

HttpClient::~HttpClient() = default;

// Made on the first request: a network access manager brings up Qt's network stack and the
// system's proxy resolver, which clients made at start-up and never used should not pay for.
QNetworkAccessManager& HttpClient::manager() {
  if (!_nam) {
    _nam = std::make_unique<QNetworkAccessManager>();
    _nam->setProxy(_proxy);
  }
  return *_nam;
}

void HttpClient::close() {
  _closed = true;
  if (!_nam) {
    return;
  }
  for (QNetworkReply* reply : _nam->findChildren<QNetworkReply*>()) {
    reply->abort();
  }
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  const QString address = request.url.host();
  if (_closed) {
    throw NetworkFailure(NetworkFailureKind::other,
                         QString::fromLatin1("HTTP client is already closed"), address);
  }
  if (!request.url.isValid() || request.url.scheme().isEmpty() || address.isEmpty()) {
    throw NetworkFailure(NetworkFailureKind::other,
                         QString::fromLatin1("Invalid URL: ") + request.url.toString(), address);
  }
  const std::chrono::milliseconds limit = request.stageTimeout.value_or(request.timeout);
  QNetworkRequest wire(request.url);
  if (!request.stageTimeout) {
    wire.setTransferTimeout(static_cast<int>(request.timeout.count()));
  }
  for (const auto& [name, value] : request.headers) {
    wire.setRawHeader(name, value);
  }
  if (!request.bearer.isEmpty()) {
    wire.setRawHeader("Authorization", "Bearer " + request.bearer.toUtf8());
  }
  QNetworkReply* raw = nullptr;
  if (request.jsonBody) {
    wire.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    raw = manager().sendCustomRequest(wire, request.method, *request.jsonBody);
  } else {
    if (request.method == "POST" || request.method == "PUT") {
      // An empty body still needs its length, or the server waits for one.
      wire.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    }
    raw = manager().sendCustomRequest(wire, request.method);
  }
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      raw, [](QNetworkReply* r) { r->deleteLater(); });

  struct Progress {
    QByteArray body;
    bool timedOut = false;
    bool overLimit = false;
  };
  auto progress = std::make_shared<Progress>();
  // Owned by the reply; the abort is queued so the waiting code never resumes inside the timer.
  auto* deadline = new QTimer(raw);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, raw, [progress, raw] {
    progress->timedOut = true;
    QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
  });
  deadline->start(limit);
  if (request.stageTimeout) {
    // The request goes out once the connection is open, and the head ends the wait for it.
    const auto nextStage = [deadline, limit] { deadline->start(limit); };
    QObject::connect(raw, &QNetworkReply::requestSent, deadline, nextStage);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, deadline, nextStage);
  }
  QObject::connect(raw, &QNetworkReply::readyRead, raw, [progress, raw, &request] {
    progress->body += raw->read(request.bodyLimit - progress->body.size() + 1);
    if (progress->body.size() > request.bodyLimit) {
      progress->overLimit = true;
      progress->body.truncate(request.bodyLimit);
      raw->abort();
    }
  });

  if (!raw->isFinished()) {
    co_await qCoro(raw, &QNetworkReply::finished);
  }
  deadline->stop();
  if (!progress->overLimit && raw->isOpen()) {
    progress->body += raw->readAll().left(request.bodyLimit - progress->body.size() + 1);
    progress->overLimit = progress->body.size() > request.bodyLimit;
  }

  const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (progress->overLimit && !request.truncateAtLimit) {
    throw NetworkFailure(NetworkFailureKind::other,
                         QString::fromLatin1("reply larger than %1 bytes").arg(request.bodyLimit),
                         address);
  }
  if (progress->overLimit || (statusAttr.isValid() && !progress->timedOut &&
                              raw->error() != QNetworkReply::OperationCanceledError)) {
    HttpResponse response;
    response.status = statusAttr.toInt();
    response.body = std::move(progress->body);
    response.body.truncate(request.bodyLimit);
    response.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.truncated = progress->overLimit;
    co_return response;
  }
  if (_closed && !progress->timedOut) {
    throw NetworkFailure(NetworkFailureKind::other,
                         QString::fromLatin1("HTTP client closed during the request"), address);
  }
  if (progress->timedOut || raw->error() == QNetworkReply::OperationCanceledError) {
    throw NetworkFailure::timedOut(limit, address);
  }
  const QString message = raw->errorString();
  throw NetworkFailure(kindOf(raw->error(), message), message, address);
}

}  // namespace zanvi
