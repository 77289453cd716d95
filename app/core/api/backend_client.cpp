/*
 * Sends the app's backend calls over HTTP and turns the JSON replies into plain results. The token
 * calls, the password reset and the server list go out without a bearer token; the account and
 * link calls take one from the session and pass through a shared step that can renew it and resend
 * once. Outcomes are reported in three ways: the token calls hand back status and error text, the
 * account calls and the password reset return optionals, and the link and server-list calls throw.
 * Nothing here catches what the HTTP client throws, so a transport failure reaches the caller.
 */
#include "app/core/api/backend_client.h"

#include "app/core/api/api_errors.h"
#include "app/core/api/iso_date_time.h"
#include "app/core/api/qt_text.h"
#include "app/core/api/wire_replies.h"
#include "app/core/l10n/l.h"

namespace zanvi {
namespace {

// Empty when the reply carries no error text; the callers then put their own fallback in its
// place.
std::optional<QString> serverError(const QByteArray& body) {
  return toQString(wire::errorText(wire::decodeObject(bytesView(body))));
}

}  // namespace

// The session is held as a plain pointer and not owned. It may be null: calls that need a token
// then act as signed out.
BackendClient::BackendClient(const BuildSettings& settings, TokenSession* session,
                             BackendTimeouts timeouts)
    : _base(QString::fromStdString(settings.backendBaseUrl)),
      _session(session),
      _timeouts(timeouts),
      _http(std::make_unique<HttpClient>()) {}

HttpRequest BackendClient::request(const QByteArray& method, const QString& path,
                                   std::chrono::milliseconds timeout) const {
  HttpRequest request;
  request.method = method;
  // Plain joining, so the path must start with a slash and have its query values already encoded.
  request.url = QUrl(_base + path);
  request.timeout = timeout;
  return request;
}

JsonBody& JsonBody::add(const char* key, const QString& value) {
  // A length of one is the opening brace alone, so the first pair gets no comma. Adding email "a"
  // and then password "b" gives {"email":"a","password":"b"}; the dump quotes and escapes both key
  // and value.
  if (_text.size() > 1) {
    _text += ',';
  }
  _text += wire::Json(key).dump() + ':' + wire::Json(value.toStdString()).dump();
  return *this;
}

QByteArray JsonBody::bytes() const {
  // The closing brace goes on a copy, so the stored text stays open for further pairs.
  return QByteArray::fromStdString(_text + '}');
}

// Sends with the given token and, on a 401, at most once more with a newer one. A second 401 is
// returned as it is, so there is no loop; the callers decide what it means.
QCoro::Task<HttpResponse> BackendClient::sendWithRetry(HttpRequest request, QString token) {
  request.bearer = token;
  HttpResponse response = co_await _http->send(request);
  if (response.status != 401 || _session == nullptr) {
    co_return response;
  }
  // Example: the request left with token A, and the session holds B by the time the 401 arrives. B
  // differs from A, so the request is resent with B and no refresh is asked for.
  std::optional<QString> fresh = _session->currentAccessToken();
  // A refresh that finished while this request was on its way already gave a new token.
  if (!fresh || *fresh == token) {
    const bool refreshed = co_await _session->refreshAccessToken();
    // Read again because the refresh reports only success; the new token itself is in the session.
    // If either is missing, the first 401 goes back to the caller.
    fresh = _session->currentAccessToken();
    if (!refreshed || !fresh) {
      co_return response;
    }
  }
  request.bearer = *fresh;
  co_return co_await _http->send(request);
}

// Turns both a missing token and a 401 that outlived the retry into the same exception, so its
// callers never have to handle a 401.
QCoro::Task<HttpResponse> BackendClient::sendSignedIn(HttpRequest request) {
  const auto token = _session ? _session->currentAccessToken() : std::nullopt;
  if (!token) {
    throw AuthRequiredException();
  }
  HttpResponse response = co_await sendWithRetry(std::move(request), *token);
  if (response.status == 401) {
    throw AuthRequiredException();
  }
  co_return response;
}

// Bypasses the retry step on purpose: the refresh call itself comes through here, and a 401 to it
// must not start another refresh. The status is passed on unjudged, and path and body are taken by
// value so that they live across the wait.
QCoro::Task<TokenReply> BackendClient::tokenCall(QString path, QByteArray body) {
  HttpRequest call = request("POST", path, _timeouts.auth);
  call.jsonBody = std::move(body);
  const HttpResponse response = co_await _http->send(std::move(call));
  const auto reply = wire::decodeObject(bytesView(response.body));
  const wire::AuthReply tokens = wire::readAuthReply(reply);
  co_return TokenReply{response.status, toQString(tokens.accessToken),
                       toQString(tokens.refreshToken), toQString(tokens.email),
                       toQString(wire::errorText(reply))};
}

QCoro::Task<TokenReply> BackendClient::login(QString email, QString password) {
  co_return co_await tokenCall(QString("/auth/login"),
                               JsonBody().add("email", email).add("password", password).bytes());
}

QCoro::Task<TokenReply> BackendClient::registerAccount(QString email, QString password) {
  co_return co_await tokenCall(QString("/auth/register"), JsonBody()
                                                              .add("email", email)
                                                              .add("password", password)
                                                              .add("locale", QString("ru"))
                                                              .bytes());
}

QCoro::Task<TokenReply> BackendClient::refresh(QString refreshToken) {
  co_return co_await tokenCall(QString("/auth/refresh"),
                               JsonBody().add("refreshToken", refreshToken).bytes());
}

QCoro::Task<void> BackendClient::logout(QString refreshToken) {
  HttpRequest call = request("POST", QString("/auth/logout"), _timeouts.logout);
  call.jsonBody = JsonBody().add("refreshToken", refreshToken).bytes();
  // The reply is dropped whatever its status.
  co_await _http->send(std::move(call));
}

// An empty result means the request was accepted; otherwise it holds the text for the user.
QCoro::Task<std::optional<QString>> BackendClient::requestPasswordReset(QString email) {
  HttpRequest call = request("POST", QString("/auth/forgot"), _timeouts.auth);
  call.jsonBody = JsonBody().add("email", email.trimmed()).add("locale", QString("ru")).bytes();
  const HttpResponse response = co_await _http->send(std::move(call));
  if (response.status == 200 || response.status == 202) {
    co_return std::nullopt;
  }
  co_return serverError(response.body)
      .value_or(L::t(QString("Не удалось отправить письмо. Попробуйте позже."),
                     QString("Could not send the email. Try again later.")));
}

// Empty for a missing token, any status but 200 and a reply without a user alike; the caller
// cannot tell these apart.
QCoro::Task<std::optional<AccountInfo>> BackendClient::accountInfo() {
  const auto token = _session ? _session->currentAccessToken() : std::nullopt;
  if (!token) {
    co_return std::nullopt;
  }
  const HttpResponse response =
      co_await sendWithRetry(request("GET", QString("/auth/me"), _timeouts.auth), *token);
  if (response.status != 200) {
    co_return std::nullopt;
  }
  const auto user = wire::readAccountReply(wire::decodeObject(bytesView(response.body)));
  if (!user) {
    co_return std::nullopt;
  }
  AccountInfo info;
  info.plan = toQString(user->plan);
  // A plan without an end date leaves the field empty.
  if (user->planExpiresAt) {
    info.planExpiresAt = parseIsoDateTime(QString::fromStdString(*user->planExpiresAt));
  }
  co_return info;
}

// An empty result means the account is gone; otherwise it holds the text for the user.
QCoro::Task<std::optional<QString>> BackendClient::deleteAccount(QString password) {
  const auto token = _session ? _session->currentAccessToken() : std::nullopt;
  if (!token) {
    co_return L::t(QString("Нужно войти заново."), QString("Please sign in again."));
  }
  HttpRequest call = request("DELETE", QString("/auth/me"), _timeouts.auth);
  call.jsonBody = JsonBody().add("password", password).bytes();
  // If the server answers 401, the retry step may send the deletion again with a new token; the
  // error below is then read from the second reply.
  const HttpResponse response = co_await sendWithRetry(std::move(call), *token);
  if (response.status == 200 || response.status == 204) {
    co_return std::nullopt;
  }
  const std::optional<QString> error = serverError(response.body);
  // An empty optional equals none of these codes, so a reply without error text falls through to
  // the general message. A code not listed here is returned as the server wrote it.
  if (error == QLatin1String("invalid_password") || error == QLatin1String("invalid_credentials")) {
    co_return L::t(QString("Неверный пароль."), QString("Wrong password."));
  }
  if (error == QLatin1String("password_required")) {
    co_return L::t(QString("Введите пароль."), QString("Enter a password."));
  }
  co_return error.value_or(L::t(QString("Не удалось удалить аккаунт. Попробуйте позже."),
                                QString("Could not delete the account. Try again later.")));
}

QCoro::Task<VpnLinkResult> BackendClient::vpnLink(QString serverId) {
  HttpRequest call = request(
      "GET",
      QString("/vpn/link?serverId=") + QString::fromLatin1(QUrl::toPercentEncoding(serverId)),
      _timeouts.vpnLink);
  const HttpResponse response = co_await sendSignedIn(std::move(call));
  // Serves two cases: a 200 whose body cannot be read, and a refusal without error text.
  const QString fallback = L::t(QString("Не удалось получить ключ, попробуйте ещё раз"),
                                QString("Could not get a key, try again"));
  if (response.status == 200) {
    try {
      const wire::VpnLinkReply reply = wire::readVpnLink(bytesView(response.body));
      co_return VpnLinkResult{QString::fromStdString(reply.link), toQString(reply.subscriptionUrl)};
    } catch (const wire::WireError&) {
      throw BackendFailure(fallback);
    }
  }
  const std::optional<QString> error = serverError(response.body);
  // Status and text must both match exactly. A 403 with other wording ends at the last throw and
  // carries the server's own text.
  if (response.status == 403 && error == QLatin1String("this server requires a paid plan")) {
    throw PaidPlanRequiredException();
  }
  if (response.status == 403 && error == QLatin1String("account is disabled")) {
    throw BackendFailure(QString("user_blocked"));
  }
  if (response.status == 404 && error == QLatin1String("unknown or inactive server")) {
    throw BackendFailure(QString("server_inactive"));
  }
  throw BackendFailure(error.value_or(fallback));
}

QCoro::Task<std::vector<VpnServerInfo>> BackendClient::servers() {
  const HttpResponse response =
      co_await _http->send(request("GET", QString("/servers"), _timeouts.servers));
  if (response.status != 200) {
    // A 503 gives "GET /servers → 503".
    throw BackendFailure(QString("GET /servers → %1").arg(response.status));
  }
  std::vector<wire::ServerEntry> entries;
  try {
    // A list that cannot be read fails the whole call; the caller never gets part of it.
    entries = wire::readServerList(bytesView(response.body));
  } catch (const wire::WireError& error) {
    throw ReplyFormatFailure(error.what());
  }
  std::vector<VpnServerInfo> servers;
  servers.reserve(entries.size());
  for (const wire::ServerEntry& entry : entries) {
    VpnServerInfo info;
    info.id = QString::fromStdString(entry.id);
    info.country = QString::fromStdString(entry.country);
    info.countryCode = QString::fromStdString(entry.countryCode);
    info.city = QString::fromStdString(entry.city);
    info.tier = entry.premium ? ServerTier::premium : ServerTier::free;
    info.real = true;
    info.audience = toQString(entry.audience);
    servers.push_back(std::move(info));
  }
  co_return servers;
}

}  // namespace zanvi
