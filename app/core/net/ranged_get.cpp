/*
 * Fetches the beginnings of web resources through the caller's HttpClient, which must outlive the
 * tasks because they hold it by reference. A request that throws becomes an empty result, so one
 * failure leaves a gap in the batch instead of ending it.
 */
#include "app/core/net/ranged_get.h"

namespace zanvi {

QCoro::Task<std::optional<HttpResponse>> rangedGet(HttpClient& http, QString url, int lastByte,
                                                   qint64 keepBytes,
                                                   std::chrono::milliseconds limit) {
  HttpRequest request;
  request.url = QUrl(url);
  // Range ends are inclusive: a lastByte of 1023 asks for 1024 bytes.
  request.headers.emplace_back("Range", "bytes=0-" + QByteArray::number(lastByte));
  request.timeout = limit;
  // A server may ignore Range and send everything, so the body is capped here too.
  request.bodyLimit = keepBytes;
  request.truncateAtLimit = true;
  try {
    co_return co_await http.send(std::move(request));
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::vector<std::optional<HttpResponse>>> rangedGetAll(
    HttpClient& http, std::vector<QString> urls, int lastByte, std::vector<qint64> keepBytes,
    std::chrono::milliseconds limit) {
  // Tasks start running when created, so all requests are in flight before the first wait.
  std::vector<QCoro::Task<std::optional<HttpResponse>>> running;
  running.reserve(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    // keepBytes must have an entry for every URL.
    running.push_back(rangedGet(http, urls[i], lastByte, keepBytes[i], limit));
  }
  std::vector<std::optional<HttpResponse>> results;
  results.reserve(urls.size());
  for (auto& task : running) {
    results.push_back(co_await task);
  }
  co_return results;
}

}  // namespace zanvi
