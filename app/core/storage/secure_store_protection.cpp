#include "app/core/storage/secure_store_protection.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#ifndef _WIN32
// GLib names a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")
#endif

namespace zanvi {
namespace {

const QByteArray kMagic = QByteArrayLiteral("ZANVI-SEALED-1:");
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;
// A keyring unlocked after login is found again within this long.
constexpr auto kRetryAfter = std::chrono::seconds(30);

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
  return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
}

auto* bytes(QByteArray& data) {
  return reinterpret_cast<unsigned char*>(data.data());
}
auto* bytes(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

bool isSealed(const QByteArray& content) {
  return content.trimmed().startsWith(kMagic);
}

QByteArray seal(const QByteArray& key, const QByteArray& plain) {
  QByteArray nonce(kNonceBytes, '\0');
  if (key.size() != kKeyBytes || RAND_bytes(bytes(nonce), kNonceBytes) != 1) {
    throw std::runtime_error("secure store: cannot seal the content");
  }
  QByteArray cipher(plain.size(), '\0');
  QByteArray tag(kTagBytes, '\0');
  CipherContext ctx = newContext();
  int len = 0;
  int tail = 0;
  const bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic), kMagic.size()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), bytes(cipher), &len, bytes(plain), plain.size()) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + len, &tail) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
  if (!ok) {
    throw std::runtime_error("secure store: cannot seal the content");
  }
  return kMagic + (nonce + cipher + tag).toBase64();
}

std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& content) {
  const QByteArray trimmed = content.trimmed();
  if (!trimmed.startsWith(kMagic) || key.size() != kKeyBytes) {
    return std::nullopt;
  }
  const auto result = QByteArray::fromBase64Encoding(trimmed.mid(kMagic.size()),
                                                     QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray& decoded = result.decoded;
  if (!result || decoded.size() < kNonceBytes + kTagBytes) {
    return std::nullopt;
  }
  const QByteArray nonce = decoded.left(kNonceBytes);
  const QByteArray cipher = decoded.mid(kNonceBytes, decoded.size() - kNonceBytes - kTagBytes);
  QByteArray tag = decoded.right(kTagBytes);
  QByteArray plain(cipher.size(), '\0');
  CipherContext ctx = newContext();
  int len = 0;
  int tail = 0;
  const bool ok =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic), kMagic.size()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher), cipher.size()) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &tail) == 1;
  if (!ok) {
    return std::nullopt;
  }
  return plain;
}

#ifndef _WIN32

// libsecret's asynchronous calls run on a private main context that this thread iterates until
// the call completes or the time limit cancels it, so a missing Secret Service never hangs.
struct SecretKeyring::Impl {
  GMainContext* context = g_main_context_new();
  SecretSchema schema{};

  Impl() {
    schema.name = "com.zanvivpn.SecureStore";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0].name = "folder";
    schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
  }
  ~Impl() { g_main_context_unref(context); }

  struct Call {
    bool done = false;
    gchar* secret = nullptr;
    gboolean stored = FALSE;
    GError* error = nullptr;
  };

  // Runs `begin` and iterates the context until `call.done`, cancelling at the time limit.
  template <typename Begin>
  void run(Call& call, std::chrono::milliseconds timeout, Begin begin) {
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          g_cancellable_cancel(static_cast<GCancellable*>(data));
          return G_SOURCE_REMOVE;
        },
        cancellable, nullptr);
    g_source_attach(timer, context);
    begin(cancellable);
    while (!call.done) {
      g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
  }
};

SecretKeyring::SecretKeyring(QString folder, std::chrono::milliseconds timeout)
    : _impl(new Impl), _folder(std::move(folder)), _timeout(timeout) {}

SecretKeyring::~SecretKeyring() {
  delete _impl;
}

std::optional<QByteArray> SecretKeyring::key(bool create) {
  if (_cached) {
    return _cached;
  }
  if (!_failure.isEmpty() && std::chrono::steady_clock::now() - _failedAt < kRetryAfter) {
    return std::nullopt;
  }
  _failedAt = std::chrono::steady_clock::now();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    _failure = QStringLiteral("no D-Bus session");
    return std::nullopt;
  }
  const QByteArray folder = _folder.toUtf8();
  Impl::Call lookup;
  _impl->run(lookup, _timeout, [&](GCancellable* cancellable) {
    secret_password_lookup(
        &_impl->schema, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Impl::Call*>(data);
          call->secret = secret_password_lookup_finish(result, &call->error);
          call->done = true;
        },
        &lookup, "folder", folder.constData(), nullptr);
  });
  if (lookup.error != nullptr) {
    _failure = QString::fromUtf8(lookup.error->message);
    g_error_free(lookup.error);
    return std::nullopt;
  }
  _failure.clear();
  if (lookup.secret != nullptr) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(lookup.secret));
    secret_password_free(lookup.secret);
    if (decoded && decoded.decoded.size() == kKeyBytes) {
      _cached = decoded.decoded;
      return _cached;
    }
  }
  if (!create) {
    return std::nullopt;
  }
  QByteArray fresh(kKeyBytes, '\0');
  if (RAND_bytes(bytes(fresh), kKeyBytes) != 1) {
    throw std::runtime_error("secure store: no random key available");
  }
  const QByteArray encoded = fresh.toBase64();
  Impl::Call store;
  _impl->run(store, _timeout, [&](GCancellable* cancellable) {
    secret_password_store(
        &_impl->schema, SECRET_COLLECTION_DEFAULT, "Zanvi VPN secure store key",
        encoded.constData(), cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Impl::Call*>(data);
          call->stored = secret_password_store_finish(result, &call->error);
          call->done = true;
        },
        &store, "folder", folder.constData(), nullptr);
  });
  if (store.error != nullptr || !store.stored) {
    _failure = store.error ? QString::fromUtf8(store.error->message)
                           : QStringLiteral("the key was not stored");
    if (store.error != nullptr) {
      g_error_free(store.error);
    }
    return std::nullopt;
  }
  _cached = fresh;
  return _cached;
}

#else

struct SecretKeyring::Impl {};
SecretKeyring::SecretKeyring(QString folder, std::chrono::milliseconds timeout)
    : _impl(nullptr), _folder(std::move(folder)), _timeout(timeout) {}
SecretKeyring::~SecretKeyring() = default;
std::optional<QByteArray> SecretKeyring::key(bool) {
  _failure = QStringLiteral("no keyring on this platform");
  return std::nullopt;
}

#endif

}  // namespace zanvi
