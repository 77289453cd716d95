#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace zanvi {

// The per-user protection of secure.json on Linux: a random 256-bit key kept in the Secret
// Service, and AES-256-GCM sealing with it. Every call runs on the store's background thread.
// libsecret and libcrypto are loaded by the first call that needs them, not with the program.
class SecretKeyring {
 public:
  SecretKeyring(QString folder, std::chrono::milliseconds timeout);
  ~SecretKeyring();
  SecretKeyring(const SecretKeyring&) = delete;
  SecretKeyring& operator=(const SecretKeyring&) = delete;

  // The stored key; with `create`, a new random key is stored when there is none. None when
  // no keyring answers within the time limit (then `failure` says why) or, without `create`,
  // when no key is stored. After a failure the keyring is asked again only once a retry
  // interval has passed, so a locked keyring costs one time limit, not one per operation.
  std::optional<QByteArray> key(bool create);
  const QString& failure() const { return _failure; }

 private:
  struct Impl;
  Impl* _impl;
  QString _folder;
  std::chrono::milliseconds _timeout;
  QString _failure;
  std::chrono::steady_clock::time_point _failedAt;
  std::optional<QByteArray> _cached;
};

// "ZANVI-SEALED-1:" + base64(nonce | ciphertext | tag).
bool isSealed(const QByteArray& content);
QByteArray seal(const QByteArray& key, const QByteArray& plain);
// None when the content was not sealed with this key or was altered. Both throw when libcrypto
// cannot be loaded.
std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& content);

}  // namespace zanvi
