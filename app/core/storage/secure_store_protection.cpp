/*
 * Seals texts with AES-256-GCM, opens them again and, on Linux, gets the 32-byte key for that from
 * the Secret Service. SecretKeyring::key answers from its cached copy or looks the key up through
 * libsecret, and can make and store a new one; seal and unseal take the key as an argument and
 * keep no state. The C libraries are reached through tables of function pointers, filled once on
 * first use. The keyring's cache, failure text and main context have no lock, so a SecretKeyring
 * must be used by one thread at a time.
 */
#include "app/core/storage/secure_store_protection.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#ifndef _WIN32
// GLib names a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "os/shared_library.h"
#endif

namespace zanvi {
namespace {

// The C calls made here, each table listed once (ZANVI_BIND_CALL binds one into `calls` from
// `library`). On Linux they are bound when a sealed file is first read or written, so that
// libcrypto and libsecret (with GIO) are not loaded with the program. Windows links libcrypto
// and uses no keyring.
#define ZANVI_DECLARE_CALL(name) decltype(&::name) name = nullptr;
// The leading && lets a call list expand after `true` into one chain, which stops at the first
// name that does not bind and leaves the later pointers null.
#define ZANVI_BIND_CALL(name) &&library.bind(#name, calls.name)

#define ZANVI_CRYPTO_CALLS(X) \
  X(EVP_CIPHER_CTX_new)       \
  X(EVP_CIPHER_CTX_free)      \
  X(EVP_CIPHER_CTX_ctrl)      \
  X(EVP_aes_256_gcm)          \
  X(EVP_EncryptInit_ex)       \
  X(EVP_EncryptUpdate)        \
  X(EVP_EncryptFinal_ex)      \
  X(EVP_DecryptInit_ex)       \
  X(EVP_DecryptUpdate)        \
  X(EVP_DecryptFinal_ex)      \
  X(RAND_bytes)

struct CryptoCalls {
  ZANVI_CRYPTO_CALLS(ZANVI_DECLARE_CALL)
};

// libcrypto's calls, or a clear error when the library cannot be loaded.
const CryptoCalls& crypto() {
#ifdef _WIN32
#define ZANVI_LINK_CALL(name) calls.name = &::name;
  static const CryptoCalls linked = [] {
    CryptoCalls calls;
    ZANVI_CRYPTO_CALLS(ZANVI_LINK_CALL)
    return calls;
  }();
#undef ZANVI_LINK_CALL
  return linked;
#else
  // The pointer types come from the headers used for the build, so their major version has to
  // match the library loaded below.
  static_assert(OPENSSL_VERSION_MAJOR == 3, "libcrypto.so.3 is OpenSSL 3's");
  // Declared before `bound`, whose initializer fills it. Both are set once, so a failed load is
  // not tried again and each later call throws with the same reason.
  static std::string failure;
  static const CryptoCalls bound = [] {
    CryptoCalls calls;
    os::SharedLibrary library("libcrypto.so.3");
    if (!(true ZANVI_CRYPTO_CALLS(ZANVI_BIND_CALL))) {
      failure = library.failure();
    }
    return calls;
  }();
  if (!failure.empty()) {
    throw std::runtime_error("secure store: libcrypto cannot be loaded: " + failure);
  }
  return bound;
#endif
}

// Besides marking sealed content, the prefix is authenticated with it, so a changed prefix leaves
// existing files unopenable.
const QByteArray kMagic = QByteArrayLiteral("ZANVI-SEALED-1:");
// GCM in OpenSSL expects a 12-byte nonce unless told otherwise; another size here would also need
// a control call that sets it.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;
// A keyring unlocked after login is found again within this long.
constexpr auto kRetryAfter = std::chrono::seconds(30);

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext(const CryptoCalls& c) {
  return {c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free};
}

auto* bytes(QByteArray& data) {
  return reinterpret_cast<unsigned char*>(data.data());
}
auto* bytes(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

// Looks at the prefix alone, so true does not promise that unseal will succeed. Surrounding
// whitespace is ignored, as it is there.
bool isSealed(const QByteArray& content) {
  return content.trimmed().startsWith(kMagic);
}

// GCM keeps the length of the text: 100 bytes become 12 + 100 + 16 = 128, which is 172 characters
// of base64 and 187 with the prefix. A key that is not 32 bytes long throws.
QByteArray seal(const QByteArray& key, const QByteArray& plain) {
  const CryptoCalls& c = crypto();
  // The nonce must be new for each call: GCM loses both secrecy and tamper detection when one key
  // and nonce seal two different texts.
  QByteArray nonce(kNonceBytes, '\0');
  if (key.size() != kKeyBytes || c.RAND_bytes(bytes(nonce), kNonceBytes) != 1) {
    throw std::runtime_error("secure store: cannot seal the content");
  }
  QByteArray cipher(plain.size(), '\0');
  QByteArray tag(kTagBytes, '\0');
  CipherContext ctx = newContext(c);
  int len = 0;
  int tail = 0;
  // The update with a null output feeds the prefix in as authenticated data and has to precede the
  // text. The tag can be fetched only after the final step.
  const bool ok =
      ctx &&
      c.EVP_EncryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) ==
          1 &&
      c.EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic), kMagic.size()) == 1 &&
      c.EVP_EncryptUpdate(ctx.get(), bytes(cipher), &len, bytes(plain), plain.size()) == 1 &&
      c.EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + len, &tail) == 1 &&
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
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
  const CryptoCalls& c = crypto();
  const auto result = QByteArray::fromBase64Encoding(trimmed.mid(kMagic.size()),
                                                     QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray& decoded = result.decoded;
  // Nonce and tag around an empty text make 28 bytes, the least that can be valid; the check also
  // keeps the ciphertext length above from being used when negative.
  if (!result || decoded.size() < kNonceBytes + kTagBytes) {
    return std::nullopt;
  }
  const QByteArray nonce = decoded.left(kNonceBytes);
  const QByteArray cipher = decoded.mid(kNonceBytes, decoded.size() - kNonceBytes - kTagBytes);
  QByteArray tag = decoded.right(kTagBytes);
  QByteArray plain(cipher.size(), '\0');
  CipherContext ctx = newContext(c);
  int len = 0;
  int tail = 0;
  // The final step checks the tag, so the tag is set before it. Until that step succeeds the bytes
  // in `plain` are unverified, which is why a failure returns none of them.
  const bool ok =
      ctx &&
      c.EVP_DecryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) ==
          1 &&
      c.EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic), kMagic.size()) == 1 &&
      c.EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher), cipher.size()) == 1 &&
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      c.EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &tail) == 1;
  if (!ok) {
    return std::nullopt;
  }
  return plain;
}

#ifndef _WIN32

namespace {

#define ZANVI_SECRET_CALLS(X)           \
  X(secret_password_lookup)             \
  X(secret_password_lookup_finish)      \
  X(secret_password_store)              \
  X(secret_password_store_finish)       \
  X(secret_password_free)               \
  X(g_main_context_new)                 \
  X(g_main_context_unref)               \
  X(g_main_context_push_thread_default) \
  X(g_main_context_pop_thread_default)  \
  X(g_main_context_iteration)           \
  X(g_cancellable_new)                  \
  X(g_cancellable_cancel)               \
  X(g_timeout_source_new)               \
  X(g_source_set_callback)              \
  X(g_source_attach)                    \
  X(g_source_destroy)                   \
  X(g_source_unref)                     \
  X(g_object_unref)                     \
  X(g_error_free)

// libsecret's calls and the GLib ones it is driven with (found through libsecret, which
// depends on GLib); `failure` says why they are missing.
struct SecretCalls {
  ZANVI_SECRET_CALLS(ZANVI_DECLARE_CALL)
  std::string failure;
};

// Unlike crypto(), this reports a failed load in the table instead of throwing, so a system
// without libsecret counts as one with no keyring.
const SecretCalls& secretCalls() {
  static const SecretCalls bound = [] {
    SecretCalls calls;
    os::SharedLibrary library("libsecret-1.so.0");
    if (!(true ZANVI_SECRET_CALLS(ZANVI_BIND_CALL))) {
      calls.failure = library.failure();
    }
    return calls;
  }();
  return bound;
}

}  // namespace

// libsecret's asynchronous calls run on a private main context that this thread iterates until
// the call completes or the time limit cancels it, so a missing Secret Service never hangs.
struct SecretKeyring::Impl {
  // Has to stay declared before `context`, whose initializer calls through it.
  const SecretCalls& api;
  GMainContext* context = api.g_main_context_new();
  SecretSchema schema{};

  explicit Impl(const SecretCalls& calls) : api(calls) {
    // The schema name and the folder attribute are what a lookup matches, so renaming either one
    // loses sight of keys already stored. The zeroed rest of `schema` ends the attribute list.
    schema.name = "com.zanvivpn.SecureStore";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0].name = "folder";
    schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
  }
  ~Impl() { api.g_main_context_unref(context); }

  struct Call {
    bool done = false;
    gchar* secret = nullptr;
    gboolean stored = FALSE;
    GError* error = nullptr;
  };

  // Runs `begin` and iterates the context until `call.done`, cancelling at the time limit.
  template <typename Begin>
  void run(Call& call, std::chrono::milliseconds timeout, Begin begin) {
    // GIO delivers a result to the context that was the thread's default when the call began.
    // Without this push before `begin`, the loop below would wait on a context the result never
    // reaches.
    api.g_main_context_push_thread_default(context);
    GCancellable* cancellable = api.g_cancellable_new();
    GSource* timer = api.g_timeout_source_new(static_cast<guint>(timeout.count()));
    // A C callback cannot capture, so it finds the table through secretCalls(). The timer holds no
    // reference to the cancellable and is therefore destroyed before the cancellable is released.
    api.g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          secretCalls().g_cancellable_cancel(static_cast<GCancellable*>(data));
          return G_SOURCE_REMOVE;
        },
        cancellable, nullptr);
    api.g_source_attach(timer, context);
    begin(cancellable);
    // The time limit only requests cancellation; the loop still waits for the callback, because
    // `call` lives on the caller's stack and must outlast the callback's writes to it.
    while (!call.done) {
      api.g_main_context_iteration(context, TRUE);
    }
    api.g_source_destroy(timer);
    api.g_source_unref(timer);
    api.g_object_unref(cancellable);
    api.g_main_context_pop_thread_default(context);
  }
};

SecretKeyring::SecretKeyring(QString folder, std::chrono::milliseconds timeout)
    : _impl(nullptr), _folder(std::move(folder)), _timeout(timeout) {}

SecretKeyring::~SecretKeyring() {
  delete _impl;
}

std::optional<QByteArray> SecretKeyring::key(bool create) {
  if (_cached) {
    return _cached;
  }
  // With a failure at 0 s, a call at 10 s returns none at once and a call at 30 s asks again.
  if (!_failure.isEmpty() && std::chrono::steady_clock::now() - _failedAt < kRetryAfter) {
    return std::nullopt;
  }
  _failedAt = std::chrono::steady_clock::now();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    _failure = QStringLiteral("no D-Bus session");
    return std::nullopt;
  }
  if (_impl == nullptr) {
    const SecretCalls& calls = secretCalls();
    if (!calls.failure.empty()) {
      _failure =
          QStringLiteral("libsecret cannot be loaded: ") + QString::fromStdString(calls.failure);
      return std::nullopt;
    }
    _impl = new Impl(calls);
  }
  const SecretCalls& api = _impl->api;
  const QByteArray folder = _folder.toUtf8();
  Impl::Call lookup;
  _impl->run(lookup, _timeout, [&](GCancellable* cancellable) {
    api.secret_password_lookup(
        &_impl->schema, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Impl::Call*>(data);
          call->secret = secretCalls().secret_password_lookup_finish(result, &call->error);
          call->done = true;
        },
        &lookup, "folder", folder.constData(), nullptr);
  });
  if (lookup.error != nullptr) {
    _failure = QString::fromUtf8(lookup.error->message);
    api.g_error_free(lookup.error);
    return std::nullopt;
  }
  // The keyring answered, so the retry wait no longer applies. Holding no key is not a failure,
  // and the next call looks again.
  _failure.clear();
  if (lookup.secret != nullptr) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(lookup.secret));
    api.secret_password_free(lookup.secret);
    // A secret that does not decode to exactly 32 bytes counts as no key; with `create`, a new one
    // is then stored under the same attributes.
    if (decoded && decoded.decoded.size() == kKeyBytes) {
      _cached = decoded.decoded;
      return _cached;
    }
  }
  if (!create) {
    return std::nullopt;
  }
  QByteArray fresh(kKeyBytes, '\0');
  if (crypto().RAND_bytes(bytes(fresh), kKeyBytes) != 1) {
    throw std::runtime_error("secure store: no random key available");
  }
  const QByteArray encoded = fresh.toBase64();
  // The store gets a time limit of its own, so a creating call can last about two limits, or 6 s
  // with 3000 ms.
  Impl::Call store;
  _impl->run(store, _timeout, [&](GCancellable* cancellable) {
    api.secret_password_store(
        &_impl->schema, SECRET_COLLECTION_DEFAULT, "Zanvi VPN secure store key",
        encoded.constData(), cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Impl::Call*>(data);
          call->stored = secretCalls().secret_password_store_finish(result, &call->error);
          call->done = true;
        },
        &store, "folder", folder.constData(), nullptr);
  });
  if (store.error != nullptr || !store.stored) {
    _failure = store.error ? QString::fromUtf8(store.error->message)
                           : QStringLiteral("the key was not stored");
    if (store.error != nullptr) {
      api.g_error_free(store.error);
    }
    return std::nullopt;
  }
  // Handed out only once the keyring has confirmed it; content sealed under an unstored key could
  // not be opened in the next run.
  _cached = fresh;
  return _cached;
}

#else

struct SecretKeyring::Impl {};
SecretKeyring::SecretKeyring(QString folder, std::chrono::milliseconds timeout)
    : _impl(nullptr), _folder(std::move(folder)), _timeout(timeout) {}
SecretKeyring::~SecretKeyring() = default;
// Gives no key even with `create`, and needs no retry wait because nothing is asked.
std::optional<QByteArray> SecretKeyring::key(bool) {
  _failure = QStringLiteral("no keyring on this platform");
  return std::nullopt;
}

#endif

}  // namespace zanvi
