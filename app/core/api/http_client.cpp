#include "app/core/api/http_client.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "app/core/api/api_errors.h"

namespace zanvi {
namespace {

std::string transportFailureText(QNetworkReply::NetworkError code, const QString& detail,
                                 const QUrl& url) {
  const std::string why = detail.toStdString();
  switch (code) {
    case QNetworkReply::HostNotFoundError:
      return "SocketException: Failed host lookup: '" + url.host().toStdString() +
             "' (No address associated with hostname)";
    case QNetworkReply::ConnectionRefusedError:
      return "SocketException: Connection refused (" + why + ")";
    case QNetworkReply::RemoteHostClosedError:
      return "ClientException: Connection closed before full header was received";
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
      return "SocketException: Network is unreachable (" + why + ")";
    case QNetworkReply::UnknownNetworkError:
      if (detail.contains("unreachable", Qt::CaseInsensitive)) {
        return "SocketException: Network is unreachable (" + why + ")";
      }
      return "SocketException: " + why;
    default:
      return "ClientException: " + why;
  }
}

}  // namespace

std::string timeoutText(std::chrono::milliseconds limit) {
  const long long ms = limit.count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%06lld", ms / 3600000, (ms / 60000) % 60,
                (ms / 1000) % 60, (ms % 1000) * 1000);
  return std::string("TimeoutException after ") + buf + ": Future not completed";
}

HttpClient::HttpClient(std::optional<QNetworkProxy> proxy)
    : _nam(std::make_unique<QNetworkAccessManager>()) {
  _nam->setProxy(proxy.value_or(QNetworkProxy(QNetworkProxy::NoProxy)));
}

HttpClient::~HttpClient() = default;

void HttpClient::close() {
  _closed = true;
  for (QNetworkReply* reply : _nam->findChildren<QNetworkReply*>()) {
    reply->abort();
  }
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  if (_closed) {
    throw NetworkFailure("ClientException: HTTP client is already closed");
  }
  if (!request.url.isValid() || request.url.scheme().isEmpty() || request.url.host().isEmpty()) {
    throw NetworkFailure("ClientException: Invalid URL: " + request.url.toString().toStdString());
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
    raw = _nam->sendCustomRequest(wire, request.method, *request.jsonBody);
  } else {
    if (request.method == "POST" || request.method == "PUT") {
      // An empty body still needs its length, or the server waits for one.
      wire.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    }
    raw = _nam->sendCustomRequest(wire, request.method);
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
    throw NetworkFailure("ClientException: reply larger than " + std::to_string(request.bodyLimit) +
                         " bytes");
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
    throw NetworkFailure("ClientException: HTTP client closed during the request");
  }
  if (progress->timedOut || raw->error() == QNetworkReply::OperationCanceledError) {
    throw NetworkFailure(timeoutText(limit));
  }
  throw NetworkFailure(transportFailureText(raw->error(), raw->errorString(), request.url));
}

}  // namespace zanvi
