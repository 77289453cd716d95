#include "app/core/vpn/tunnel_check.h"

#include <QNetworkProxy>
#include <QStringDecoder>
#include <QStringList>

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/api/http_client.h"
#include "engine/build_settings.h"

namespace zanvi {

namespace {

// Why a probe got no answer: a time limit says so; any other transport failure gives the
// system's own message.
QString transportDetail(const NetworkFailure& failure) {
  if (failure.kind() == NetworkFailureKind::timedOut) {
    return QStringLiteral("нет ответа");
  }
  const QString message = failure.message().trimmed();
  return message.isEmpty() ? QStringLiteral("нет соединения") : message;
}

TunnelCheck failed(QString detail, TunnelCheckMiss miss = TunnelCheckMiss::other) {
  return TunnelCheck{false, {}, {}, std::move(detail), miss};
}

// The local core answers 502 when the server gave it nothing back; through a CONNECT tunnel
// the same shows as a connection closed before or during the target's TLS handshake.
TunnelCheckMiss missOf(const NetworkFailure& failure) {
  switch (failure.kind()) {
    case NetworkFailureKind::timedOut:
      return TunnelCheckMiss::noAnswer;
    case NetworkFailureKind::closedEarly:
    case NetworkFailureKind::tls:
      return TunnelCheckMiss::dropped;
    default:
      return TunnelCheckMiss::other;
  }
}

// Kept out of the coroutine below: GCC 12 rejects QStringLiteral inside coroutine bodies.
TunnelCheck fromAnswer(const HttpResponse& response) {
  if (response.status != 200 && response.status != 204) {
    return failed(NetworkFailure::httpStatus(response.status).message(),
                  response.status == 502 ? TunnelCheckMiss::dropped : TunnelCheckMiss::other);
  }
  // A trace answer is a few lines; anything past the cap is a portal or some other page.
  if (response.truncated) {
    return failed(QStringLiteral("непонятный ответ"));
  }
  const QByteArray& bytes = response.body;
  QStringDecoder strict(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString body = strict.decode(bytes);
  if (strict.hasError()) {
    return failed(QStringLiteral("invalid UTF-8"));
  }
  if (body.trimmed().isEmpty()) {
    return TunnelCheck{true, {}, {}, {}};
  }
  const std::optional<QString> ip = traceField(body, QStringLiteral("ip"));
  if (ip && !ip->isEmpty()) {
    return TunnelCheck{true, ip, traceField(body, QStringLiteral("loc")), {}};
  }
  return failed(QStringLiteral("непонятный ответ"));
}

std::optional<QNetworkProxy> httpProxy(const std::optional<ProxyEndpoint>& proxy) {
  if (!proxy) {
    return std::nullopt;
  }
  return QNetworkProxy(QNetworkProxy::HttpProxy, proxy->host, quint16(proxy->port));
}

QCoro::Task<TunnelCheck> probe(QUrl url, std::chrono::milliseconds limit,
                               std::optional<ProxyEndpoint> proxy) {
  HttpClient client(httpProxy(proxy));
  HttpRequest request;
  request.url = url;
  request.stageTimeout = limit;
  request.bodyLimit = 64 * 1024;
  request.truncateAtLimit = true;
  try {
    const HttpResponse response = co_await client.send(std::move(request));
    client.close();
    co_return fromAnswer(response);
  } catch (const NetworkFailure& failure) {
    client.close();
    co_return failed(transportDetail(failure), missOf(failure));
  } catch (const std::exception& failure) {
    client.close();
    co_return failed(QString::fromStdString(failure.what()));
  }
}

}  // namespace

TunnelCheckTargets TunnelCheckTargets::of(const BuildSettings& build) {
  return TunnelCheckTargets{QUrl(QString::fromStdString(build.traceUrl)),
                            QUrl(QString::fromStdString(build.connectivityUrl))};
}

QString TunnelCheck::exit() const {
  QStringList parts;
  if (ip) {
    parts << *ip;
  }
  if (location) {
    parts << *location;
  }
  return parts.join(QStringLiteral(" · "));
}

std::optional<QString> traceField(const QString& body, const QString& name) {
  const QString prefix = name + QLatin1Char('=');
  for (const QString& line : body.split(QLatin1Char('\n'))) {
    if (line.startsWith(prefix)) {
      return line.mid(prefix.size()).trimmed();
    }
  }
  return std::nullopt;
}

QCoro::Task<TunnelCheck> checkTunnel(TunnelCheckTargets targets,
                                     std::optional<ProxyEndpoint> proxy) {
  TunnelCheck first = co_await probe(targets.trace, targets.limit, proxy);
  if (first.ok) {
    co_return first;
  }
  TunnelCheck second = co_await probe(targets.connectivity, targets.limit, proxy);
  co_return second.ok ? second : first;
}

}  // namespace zanvi
