#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/api/backend_types.h"
#include "app/core/api/http_client.h"
#include "app/core/vpn/vpn_models.h"
#include "engine/build_settings.h"

namespace zanvi {

// A JSON object body of text members, built by chaining (braced lists trip GCC 12 inside
// coroutines).
class JsonBody {
 public:
  JsonBody& add(const char* key, const QString& value);
  QByteArray bytes() const;

 private:
  std::string _text = "{";
};

// What the one-refresh-one-retry rule needs from the session (AuthState).
class TokenSession {
 public:
  virtual ~TokenSession() = default;
  virtual std::optional<QString> currentAccessToken() const = 0;
  virtual QCoro::Task<bool> refreshAccessToken() = 0;
};

// Time limit of each call.
struct BackendTimeouts {
  std::chrono::milliseconds auth{10000};  // sign in, register, refresh, me, delete, forgot
  std::chrono::milliseconds logout{5000};
  std::chrono::milliseconds servers{12000};
  std::chrono::milliseconds vpnLink{8000};
  std::chrono::milliseconds invoice{15000};
  std::chrono::milliseconds referrals{12000};
  std::chrono::milliseconds telegram{12000};
};

// The operator backend: every call the app makes, its headers, limits and reply mapping.
class BackendClient {
 public:
  BackendClient(const BuildSettings& settings, TokenSession* session = nullptr,
                BackendTimeouts timeouts = {});
  void setSession(TokenSession* session) { _session = session; }
  const BackendTimeouts& timeouts() const { return _timeouts; }

  // Sign-in and registration: status and reply; the session maps them to texts.
  QCoro::Task<TokenReply> login(QString email, QString password);
  QCoro::Task<TokenReply> registerAccount(QString email, QString password);
  QCoro::Task<TokenReply> refresh(QString refreshToken);
  // Outcome ignored by design; transport failures still throw.
  QCoro::Task<void> logout(QString refreshToken);
  // None when the reset mail went out, else the text to show.
  QCoro::Task<std::optional<QString>> requestPasswordReset(QString email);

  // Signed-in calls (one refresh and one repeat on 401).
  // None without a token, on a final 401 or without a "user" object.
  QCoro::Task<std::optional<AccountInfo>> accountInfo();
  // None when the account is gone, else the text to show.
  QCoro::Task<std::optional<QString>> deleteAccount(QString password);
  QCoro::Task<VpnLinkResult> vpnLink(QString serverId);

  QCoro::Task<std::vector<VpnServerInfo>> servers();

  // An authenticated request with the retry rule; throws AuthRequiredException without a
  // token or when still refused with 401.
  QCoro::Task<HttpResponse> sendSignedIn(HttpRequest request);
  HttpRequest request(const QByteArray& method, const QString& path,
                      std::chrono::milliseconds timeout) const;

 private:
  QCoro::Task<HttpResponse> sendWithRetry(HttpRequest request, QString token);
  QCoro::Task<TokenReply> tokenCall(QString path, QByteArray body);

  QString _base;
  TokenSession* _session;
  BackendTimeouts _timeouts;
  std::unique_ptr<HttpClient> _http;
};

}  // namespace zanvi
