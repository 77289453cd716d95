#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

#include "app/core/api/backend_types.h"
#include "app/core/api/http_client.h"
#include "engine/build_settings.h"

namespace zanvi {

// The two calls of the Telegram sign-in. Both raise on network errors and refused replies.
class TelegramLoginService {
 public:
  explicit TelegramLoginService(const BuildSettings& settings,
                                std::chrono::milliseconds timeout = std::chrono::seconds(12),
                                std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc);

  QCoro::Task<TelegramLoginStart> start();
  QCoro::Task<TelegramLoginResult> poll(QString code);

 private:
  QString _base;
  std::chrono::milliseconds _timeout;
  std::function<QDateTime()> _now;
  HttpClient _http;
};

}  // namespace zanvi
