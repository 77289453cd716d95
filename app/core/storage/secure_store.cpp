#include "app/core/storage/secure_store.h"

#include <QCoroFuture>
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

// The store's file on the background thread: read, unseal, decode; encode, seal, replace.
class SecureStore::File {
 public:
  explicit File(SecureStoreOptions options)
      : _options(std::move(options)),
        _path(QDir(_options.folder).filePath(QStringLiteral("secure.json"))),
        _keyring(_options.folder, _options.keyringTimeout) {}

  const QString& path() const { return _path; }

  Json load() {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) {
      return Json::object();
    }
    QByteArray content = file.readAll();
    if (content.trimmed().isEmpty()) {
      return Json::object();
    }
#ifdef _WIN32
    // DPAPI output is opaque: content it does not take back is read as plain JSON (an older
    // file, protected by the next write), and anything else decodes to nothing below.
    if (const auto plain =
            os::unprotectForUser({content.constData(), std::size_t(content.size())})) {
      content = QByteArray::fromStdString(*plain);
    }
#else
    if (isSealed(content)) {
      const auto key = sealingKey(false);
      const auto plain = key ? unseal(*key, content) : std::nullopt;
      if (!plain) {
        return Json::object();
      }
      content = *plain;
    }
#endif
    Json map = Json::parse(content.begin(), content.end(), nullptr, false);
    if (map.is_discarded() || !map.is_object()) {
      return Json::object();
    }
    for (auto it = map.begin(); it != map.end();) {
      it = it->is_string() ? std::next(it) : map.erase(it);
    }
    return map;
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
    } else if (!_warned) {
      _warned = true;
      diagnostic(
          QStringLiteral("secure store: no keyring answered (%1); %2 is kept unsealed, "
                         "readable by its owner only")
              .arg(_options.useKeyring ? _keyring.failure() : QStringLiteral("keyring not used"),
                   _path));
    }
#endif
    replace(content);
  }

 private:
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
  bool _warned = false;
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
    const Json map = file->load();
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt
                           : std::optional<QString>(QString::fromStdString(it->get<std::string>()));
  };
  return onWorker(std::move(job));
}

QCoro::Task<void> SecureStore::write(QString key, QString value) {
  std::function<bool()> job = [file = _file, key = key.toStdString(), value = value.toStdString()] {
    Json map = file->load();
    map[key] = value;
    file->save(map);
    return true;
  };
  return discardResult(onWorker(std::move(job)));
}

QCoro::Task<void> SecureStore::remove(QString key) {
  std::function<bool()> job = [file = _file, key = key.toStdString()] {
    Json map = file->load();
    if (map.erase(key) > 0) {
      file->save(map);
    }
    return true;
  };
  return discardResult(onWorker(std::move(job)));
}

}  // namespace zanvi
