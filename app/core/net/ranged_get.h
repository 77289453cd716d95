#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "app/core/api/http_client.h"

namespace zanvi {

// GET `url` with "Range: bytes=0-<lastByte>", keeping at most `keepBytes` of the body; none on
// any failure or at the time limit.
QCoro::Task<std::optional<HttpResponse>> rangedGet(HttpClient& http, QString url, int lastByte,
                                                   qint64 keepBytes,
                                                   std::chrono::milliseconds limit);

// Runs rangedGet for every URL at once and answers in the same order.
QCoro::Task<std::vector<std::optional<HttpResponse>>> rangedGetAll(HttpClient& http,
                                                                   std::vector<QString> urls,
                                                                   int lastByte,
                                                                   std::vector<qint64> keepBytes,
                                                                   std::chrono::milliseconds limit);

}  // namespace zanvi
