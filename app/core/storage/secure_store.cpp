#include "app/core/storage/secure_store.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/core/diagnostics.h"
#include "app/core/off_thread.h"
#include "app/core/storage/secure_store_protection.h"

#ifdef _WIN32
#include <io.h>

#include "os/data_protection.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zanvi {
namespace {

using Json = nlohmann::ordered_json;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool syncToDisk(QFile& file) {
#ifdef _WIN32
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

void syncFolder(const QString& folder) {
#ifndef _WIN32
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  (void)folder;
#endif
}

QCoro::Task<void> discardResult(QCoro::Task<bool> task) {
  co_await task;
}

}  // namespace

// What the file on disk holds for this operation. A file that exists but cannot be opened now
// (its key is not available) is `locked`: it is never written over, so the user's data comes
// back when the key does. Content that is neither protected nor a JSON object is `damaged`: it
// is moved aside to a dated copy before a fresh file is written.
enum class FileState { missing, open, locked, damaged };

struct Contents {
  Json map = Json::object();
  FileState state = FileState::missing;
  QString reason;  // why a locked file cannot be opened
};

// The store's file on the background thread: read, unseal, decode; encode, seal, replace.
class SecureStore::File {
 public:
  explicit File(SecureStoreOptions options)
      : _options(std::move(options)),
        _path(QDir(_options.folder).filePath(QStringLiteral("secure.json"))),
        _keyring(_options.folder, _options.keyringTimeout) {}

  const QString& path() const { return _path; }

  std::optional<QString> read(const std::string& key) {
    Contents contents = load();
    if (contents.state == FileState::locked) {
      noteLocked(contents.reason);
      const auto held = _held.find(key);
      return held != _held.end() && held->is_string()
                 ? std::optional(QString::fromStdString(held->get<std::string>()))
                 : std::nullopt;
    }
    if (settleHeld(contents.map)) {
      try {
        store(contents);
      } catch (const std::exception& error) {
        diagnostic(QString::fromUtf8(error.what()));
      }
    }
    const auto it = contents.map.find(key);
    return it == contents.map.end() ? std::nullopt
                                    : std::optional(QString::fromStdString(it->get<std::string>()));
  }

  // Sets `key` to `value`, or removes it when `value` is none.
  void change(const std::string& key, const std::optional<std::string>& value) {
    Contents contents = load();
    if (contents.state == FileState::locked) {
      _held[key] = value ? Json(*value) : Json(nullptr);
      noteLocked(contents.reason);
      return;
    }
    bool dirty = settleHeld(contents.map);
    if (value) {
      contents.map[key] = *value;
      dirty = true;
    } else {
      dirty = contents.map.erase(key) > 0 || dirty;
    }
    if (dirty) {
      store(contents);
    }
  }

 private:
  Contents load() {
    Contents contents;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) {
      return contents;
    }
    QByteArray content = file.readAll();
    if (content.trimmed().isEmpty()) {
      return contents;
    }
#ifdef _WIN32
    // DPAPI output is opaque: content it does not take back is read as plain JSON (an older
    // file, protected by the next write) unless it carries DPAPI's own header, which means it
    // belongs to a profile whose key is not available now.
    const std::string_view stored(content.constData(), std::size_t(content.size()));
    if (const auto plain = os::unprotectForUser(stored)) {
      content = QByteArray::fromStdString(*plain);
    } else if (os::looksProtectedForUser(stored)) {
      contents.state = FileState::locked;
      contents.reason = QStringLiteral("the system did not unprotect it");
      return contents;
    }
#else
    if (isSealed(content)) {
      const auto key = sealingKey(false);
      if (!key) {
        contents.state = FileState::locked;
        contents.reason = keyringFailure();
        return contents;
      }
      const auto plain = unseal(*key, content);
      if (!plain) {
        // The key answered and does not open it: altered, or sealed under a key that is gone.
        contents.state = FileState::damaged;
        return contents;
      }
      content = *plain;
    }
#endif
    Json map = Json::parse(content.begin(), content.end(), nullptr, false);
    if (map.is_discarded() || !map.is_object()) {
      contents.state = FileState::damaged;
      return contents;
    }
    for (auto it = map.begin(); it != map.end();) {
      it = it->is_string() ? std::next(it) : map.erase(it);
    }
    contents.map = std::move(map);
    contents.state = FileState::open;
    return contents;
  }

  // Changes held while the file was locked join the file once it opens again. The file wins
  // where it has a value: it is what the user had, and a held text may have been built from
  // the empty view this run started with.
  bool settleHeld(Json& map) {
    bool added = false;
    for (auto& [key, value] : _held.items()) {
      if (!map.contains(key) && value.is_string()) {
        map[key] = value;
        added = true;
      }
    }
    _held = Json::object();
    return added;
  }

  void store(const Contents& contents) {
    if (contents.state == FileState::damaged) {
      moveAside();
    }
    save(contents.map);
  }

  void save(const Json& map) {
    QByteArray content = QByteArray::fromStdString(map.dump());
#ifdef _WIN32
    // Protected for the current user, or not written at all: the tokens never go to disk plain.
    const auto sealed = os::protectForUser({content.constData(), std::size_t(content.size())});
    if (!sealed) {
      throw std::runtime_error("secure store: the system refused to protect " +
                               _path.toStdString());
    }
    content = QByteArray::fromStdString(*sealed);
#else
    const auto key = sealingKey(true);
    if (key) {
      content = seal(*key, content);
    } else if (!_warnedPlain) {
      _warnedPlain = true;
      diagnostic(QStringLiteral("secure store: no keyring answered (%1); %2 is kept unsealed, "
                                "readable by its owner only")
                     .arg(keyringFailure(), _path));
    }
#endif
    replace(content);
  }

  // Keeps damaged content beside the store as secure.json.damaged-<UTC time>, never drops it.
  void moveAside() {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = _path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n) {
      aside = _path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    }
    if (!QFile::rename(_path, aside)) {
      throw std::runtime_error("secure store: cannot move the damaged " + _path.toStdString() +
                               " aside");
    }
    diagnostic(
        QStringLiteral("secure store: %1 could not be read; it was kept as %2").arg(_path, aside));
  }

  void noteLocked(const QString& reason) {
    if (_warnedLocked) {
      return;
    }
    _warnedLocked = true;
    diagnostic(QStringLiteral("secure store: %1 cannot be opened now (%2); it is left as it is "
                              "and changes are kept in memory until it can")
                   .arg(_path, reason));
  }

  QString keyringFailure() const {
    if (_options.keyProvider) {
      return QStringLiteral("no key");
    }
    if (!_options.useKeyring) {
      return QStringLiteral("keyring not used");
    }
    return _keyring.failure().isEmpty() ? QStringLiteral("the keyring holds no key for it")
                                        : _keyring.failure();
  }

  std::optional<QByteArray> sealingKey(bool create) {
    if (_options.keyProvider) {
      return _options.keyProvider(create);
    }
    return _options.useKeyring ? _keyring.key(create) : std::nullopt;
  }

  // Writes a temporary file created owner-only, syncs it, then renames it over the old one:
  // an interruption at any point leaves either the old or the new file, never a torn one.
  void replace(const QByteArray& content) {
    if (!QDir().mkpath(_options.folder)) {
      throw std::runtime_error("secure store: cannot create " + _options.folder.toStdString());
    }
    QFile::setPermissions(_options.folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString temp = _path + QStringLiteral(".tmp-%1").arg(
                                     QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
      throw std::runtime_error("secure store: cannot write " + temp.toStdString() + ": " +
                               file.errorString().toStdString());
    }
    const bool written = file.write(content) == content.size() && file.flush() && syncToDisk(file);
    file.close();
    try {
      if (!written) {
        throw std::runtime_error("secure store: cannot write " + temp.toStdString());
      }
      if (_options.beforeReplace) {
        _options.beforeReplace(temp);
      }
      std::error_code error;
      std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                              std::filesystem::path(_path.toStdU16String()), error);
      if (error) {
        throw std::runtime_error("secure store: cannot replace " + _path.toStdString() + ": " +
                                 error.message());
      }
    } catch (...) {
      QFile::remove(temp);
      throw;
    }
    syncFolder(_options.folder);
  }

  SecureStoreOptions _options;
  QString _path;
  SecretKeyring _keyring;
  Json _held = Json::object();  // changes made while the file was locked; null = removed
  bool _warnedPlain = false;
  bool _warnedLocked = false;
};

SecureStore::SecureStore(SecureStoreOptions options) {
  if (options.folder.isEmpty()) {
    options.folder = defaultFolder();
  }
  _file = std::make_shared<File>(std::move(options));
  // One thread, kept alive: operations run in call order and the keyring context stays valid.
  _worker.setMaxThreadCount(1);
  _worker.setExpiryTimeout(-1);
}

SecureStore::~SecureStore() {
  _worker.waitForDone();
}

QString SecureStore::defaultFolder() {
#ifdef _WIN32
  QString base = qEnvironmentVariable("APPDATA");
  if (base.isEmpty()) {
    base = qEnvironmentVariable("USERPROFILE");
  }
  if (base.isEmpty()) {
    base = QDir::currentPath();
  }
#else
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.config");
  }
#endif
  return QDir(base).filePath(QStringLiteral("ZanviVPN"));
}

QString SecureStore::filePath() const {
  return _file->path();
}

template <typename T>
QCoro::Task<T> SecureStore::onWorker(std::function<T()> job) {
  struct Outcome {
    std::optional<T> value;
    std::string error;
  };
  auto promise = std::make_shared<QPromise<Outcome>>();
  QFuture<Outcome> future = promise->future();
  promise->start();
  _worker.start([promise, job = std::move(job)] {
    enterBackground();
    Outcome outcome;
    try {
      outcome.value = job();
    } catch (const std::exception& error) {
      outcome.error = error.what();
    }
    promise->addResult(std::move(outcome));
    promise->finish();
  });
  Outcome outcome = co_await future;
  if (!outcome.value) {
    throw std::runtime_error(outcome.error);
  }
  co_return std::move(*outcome.value);
}

// These three build the job outside any coroutine frame and hand it over: GCC 12 destroys
// temporaries inside co_await expressions twice.
QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
  std::function<std::optional<QString>()> job = [file = _file, key = key.toStdString()] {
    return file->read(key);
  };
  return onWorker(std::move(job));
}

QCoro::Task<void> SecureStore::write(QString key, QString value) {
  std::function<bool()> job = [file = _file, key = key.toStdString(), value = value.toStdString()] {
    file->change(key, value);
    return true;
  };
  return discardResult(onWorker(std::move(job)));
}

QCoro::Task<void> SecureStore::remove(QString key) {
  std::function<bool()> job = [file = _file, key = key.toStdString()] {
    file->change(key, std::nullopt);
    return true;
  };
  return discardResult(onWorker(std::move(job)));
}

}  // namespace zanvi
