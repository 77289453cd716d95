#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/core/storage/secure_store.h"

namespace zanvi {

// The session's tokens and e-mail across restarts, in the secure store.
class TokenStorage {
 public:
  static constexpr const char* kAccessKey = "dededevo_access_token";
  static constexpr const char* kRefreshKey = "dededevo_refresh_token";
  static constexpr const char* kEmailKey = "dededevo_user_email";

  explicit TokenStorage(SecureStore& store) : _store(store) {}

  // Access token, then refresh token, then (only when given) the e-mail, one after another.
  QCoro::Task<void> saveTokens(QString accessToken, std::optional<QString> email,
                               QString refreshToken);
  QCoro::Task<std::optional<QString>> readAccessToken();
  QCoro::Task<std::optional<QString>> readRefreshToken();
  QCoro::Task<std::optional<QString>> readEmail();
  QCoro::Task<void> clear();

 private:
  SecureStore& _store;
};

}  // namespace zanvi
