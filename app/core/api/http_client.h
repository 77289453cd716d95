#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace zanvi {

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  std::optional<QByteArray> jsonBody;  // sent with "Content-Type: application/json"
  QString bearer;                      // "Authorization: Bearer <bearer>" when not empty
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  std::chrono::milliseconds timeout{10000};  // overall limit of the whole exchange
  // When set, replaces `timeout`: opening the connection and sending the request, waiting for
  // the response head and reading the body each get this limit of their own.
  std::optional<std::chrono::milliseconds> stageTimeout;
  qint64 bodyLimit = 4 * 1024 * 1024;
  // Probes only need the first bytes: stop at the limit and keep what arrived instead of failing.
  bool truncateAtLimit = false;
};

struct HttpResponse {
  int status = 0;
  QByteArray body;
  QByteArray contentType;
  bool truncated = false;  // the body went past bodyLimit and was cut there (truncateAtLimit)
};

// One HTTP client over QNetworkAccessManager, on the thread that created it. Statuses of any
// value are answers; only transport failures throw NetworkFailure. Without a fixed proxy the
// client always goes direct, whatever the system proxy says.
class HttpClient {
 public:
  explicit HttpClient(std::optional<QNetworkProxy> proxy = std::nullopt);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  QCoro::Task<HttpResponse> send(HttpRequest request);

  // Aborts what runs and refuses later requests.
  void close();

 private:
  QNetworkAccessManager& manager();

  QNetworkProxy _proxy;
  std::unique_ptr<QNetworkAccessManager> _nam;
  bool _closed = false;
};

}  // namespace zanvi
