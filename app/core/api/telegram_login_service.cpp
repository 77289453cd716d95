/*
 * Runs the Telegram sign-in in two requests: start obtains a code and an address, and poll asks
 * once for the state of that code. Both go through the service's own HttpClient without a bearer
 * token, since no session exists yet. Both pass the response through acceptedObject before a wire
 * reader extracts the members, and wire errors leave as ReplyFormatFailure.
 */
#include "app/core/api/telegram_login_service.h"

#include "app/core/api/api_errors.h"
#include "app/core/api/backend_client.h"
#include "app/core/api/iso_date_time.h"
#include "app/core/api/qt_text.h"
#include "app/core/api/wire_replies.h"

namespace zanvi {
namespace {

// Decodes the body first (a non-JSON body raises); a refused status raises with the server's
// error text or `code`.
wire::Json acceptedObject(const HttpResponse& response, const char* code) {
  const std::string_view body = bytesView(response.body);
  wire::Json value;
  try {
    value = wire::decodeAny(body);
  } catch (const wire::WireError& error) {
    throw ReplyFormatFailure(error.what());
  }
  if (response.status != 200) {
    // The error text is looked up in objects only; a JSON list or number leads to `code`.
    const auto object = value.is_object() ? std::optional<wire::Json>(value) : std::nullopt;
    throw BackendFailure(toQString(wire::errorText(object)).value_or(QString::fromLatin1(code)));
  }
  // Despite the function's name, the value may still be a non-object here; the wire readers reject
  // that with WireError.
  return value;
}

}  // namespace

TelegramLoginService::TelegramLoginService(const BuildSettings& settings,
                                           std::chrono::milliseconds timeout,
                                           std::function<QDateTime()> now)
    : _base(QString::fromStdString(settings.backendBaseUrl)),
      _timeout(timeout),
      _now(std::move(now)) {}

// The service must stay alive until the task ends, because `_http` carries the request and `_now`
// is used after the wait.
QCoro::Task<TelegramLoginStart> TelegramLoginService::start() {
  HttpRequest call;
  call.method = "POST";
  call.url = QUrl(_base + QString("/auth/telegram/login/start"));
  call.timeout = _timeout;
  const HttpResponse response = co_await _http.send(std::move(call));
  const wire::Json object = acceptedObject(response, "telegram_login_unavailable");
  try {
    const wire::TelegramStartReply reply = wire::readTelegramStart(object);
    // An expiry that is absent, not a text or unreadable does not fail the sign-in; the code is
    // then taken to expire five minutes after the current `_now` value.
    std::optional<QDateTime> expiresAt;
    if (reply.expiresAt) {
      expiresAt = parseIsoDateTime(QString::fromStdString(*reply.expiresAt));
    }
    co_return TelegramLoginStart{
        QString::fromStdString(reply.code), QString::fromStdString(reply.url),
        QString::fromStdString(reply.botUsername), expiresAt.value_or(_now().addSecs(5 * 60))};
  } catch (const wire::WireError& error) {
    throw ReplyFormatFailure(error.what());
  }
}

// Sends a single request and does not loop, so repeating it until the result is confirmed is up to
// the caller.
QCoro::Task<TelegramLoginResult> TelegramLoginService::poll(QString code) {
  HttpRequest call;
  call.method = "POST";
  call.url = QUrl(_base + QString("/auth/telegram/login/poll"));
  call.timeout = _timeout;
  call.jsonBody = JsonBody().add("code", code).bytes();
  const HttpResponse response = co_await _http.send(std::move(call));
  const wire::Json object = acceptedObject(response, "telegram_login_failed");
  try {
    // A reply without a status reads as "pending", and the tokens may be absent;
    // TelegramLoginResult::confirmed checks for both.
    const wire::TelegramPollReply reply = wire::readTelegramPoll(object);
    co_return TelegramLoginResult{QString::fromStdString(reply.status),
                                  toQString(reply.accessToken), toQString(reply.refreshToken),
                                  toQString(reply.email)};
  } catch (const wire::WireError& error) {
    throw ReplyFormatFailure(error.what());
  }
}

}  // namespace zanvi
