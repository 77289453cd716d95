#include "app/core/fx/qt_sound_port.h"

#include "app/core/fx/sound_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <stdexcept>

namespace zanvi {

QtSoundPort::QtSoundPort(QString folder) : _folder(std::move(folder)) {}

// The port goes before its module; the module itself stays loaded for the rest of the run, as
// Qt Multimedia keeps threads of its own.
QtSoundPort::~QtSoundPort() = default;

SoundPort& QtSoundPort::module() {
  if (_port) {
    return *_port;
  }
  // Tried once: a module that is not there now will not appear later in the run.
  if (_library == nullptr) {
    const QString folder = _folder.isEmpty() ? QCoreApplication::applicationDirPath() : _folder;
    const QString file = QDir(folder).filePath(QLatin1String(kSoundModuleFile));
    _library = std::make_unique<QLibrary>(file);
    if (!QFile::exists(file)) {
      _failure = QStringLiteral("sound module: %1 is missing").arg(QDir::toNativeSeparators(file));
    } else if (const auto create =
                   reinterpret_cast<SoundModuleFactory>(_library->resolve(kSoundModuleFactory))) {
      _port.reset(create());
      return *_port;
    } else {
      _failure = QStringLiteral("sound module: ") + _library->errorString();
    }
  }
  throw std::runtime_error(_failure.toStdString());
}

void QtSoundPort::configure() {
  module().configure();
}

void QtSoundPort::load(const QString& name, const QString& assetPath) {
  module().load(name, assetPath);
}

void QtSoundPort::play(const QString& name, double volume) {
  module().play(name, volume);
}

void QtSoundPort::releaseAll() {
  if (_port) {
    _port->releaseAll();
  }
}

}  // namespace zanvi
