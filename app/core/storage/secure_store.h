#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zanvi {

struct SecureStoreOptions {
  QString folder;          // empty: the user's roaming data folder (SecureStore::defaultFolder)
  bool useKeyring = true;  // false: never ask the Secret Service (tests)
  std::chrono::milliseconds keyringTimeout{3000};
  // Supplies the sealing key in place of the Secret Service (tests); `create` asks for a new
  // key when none is kept. None means "no keyring".
  std::function<std::optional<QByteArray>(bool create)> keyProvider;
  // Runs after the new content is on disk in the temporary file and before it replaces
  // secure.json; a throw here is an interrupted write. For tests.
  std::function<void(const QString& tempPath)> beforeReplace;
};

// A small key-value file of texts ("secure.json") protected for the current user. On Linux
// the content is sealed with AES-256-GCM under a random key kept in the Secret Service; with
// no keyring answering, a new file is plain JSON readable by its owner only, and a sealed one
// is left untouched: changes are held in memory for the run and the file opens again when the
// keyring answers. Each operation reads and rewrites the whole file on one background thread,
// in call order, and replaces the file atomically, so the UI thread never waits on the disk or
// the keyring.
class SecureStore {
 public:
  explicit SecureStore(SecureStoreOptions options = {});
  ~SecureStore();
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;

  // $XDG_CONFIG_HOME/ZanviVPN (~/.config/ZanviVPN); %APPDATA%\ZanviVPN on Windows.
  static QString defaultFolder();
  QString filePath() const;

  // None when the key is absent or the file is missing, damaged or cannot be opened now; a
  // value written while the file could not be opened reads back for the rest of the run.
  QCoro::Task<std::optional<QString>> read(QString key);
  // Throws std::runtime_error when the file cannot be written.
  QCoro::Task<void> write(QString key, QString value);
  QCoro::Task<void> remove(QString key);

 private:
  class File;
  template <typename T>
  QCoro::Task<T> onWorker(std::function<T()> job);

  std::shared_ptr<File> _file;
  QThreadPool _worker;
};

}  // namespace zanvi
