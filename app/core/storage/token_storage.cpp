/*
 * Maps the access token, refresh token and e-mail to three separate entries of the secure store,
 * each read, written or removed by its own store operation.
 */
#include "app/core/storage/token_storage.h"

namespace zanvi {

// The three writes are not one transaction: if one throws, the later ones are skipped and the
// earlier ones stay.
QCoro::Task<void> TokenStorage::saveTokens(QString accessToken, std::optional<QString> email,
                                           QString refreshToken) {
  co_await _store.write(QString::fromLatin1(kAccessKey), accessToken);
  co_await _store.write(QString::fromLatin1(kRefreshKey), refreshToken);
  // Without an e-mail, the one already stored is kept.
  if (email) {
    co_await _store.write(QString::fromLatin1(kEmailKey), *email);
  }
}

QCoro::Task<std::optional<QString>> TokenStorage::readAccessToken() {
  co_return co_await _store.read(QString::fromLatin1(kAccessKey));
}

QCoro::Task<std::optional<QString>> TokenStorage::readRefreshToken() {
  co_return co_await _store.read(QString::fromLatin1(kRefreshKey));
}

QCoro::Task<std::optional<QString>> TokenStorage::readEmail() {
  co_return co_await _store.read(QString::fromLatin1(kEmailKey));
}

QCoro::Task<void> TokenStorage::clear() {
  co_await _store.remove(QString::fromLatin1(kAccessKey));
  co_await _store.remove(QString::fromLatin1(kRefreshKey));
  co_await _store.remove(QString::fromLatin1(kEmailKey));
}

}  // namespace zanvi
