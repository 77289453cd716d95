#include "app/core/fx/qt_sound_port.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <stdexcept>

namespace zanvi {

QtSoundPort::QtSoundPort() = default;

QtSoundPort::~QtSoundPort() {
  releaseAll();
}

void QtSoundPort::configure() {
  // QSoundEffect already plays as a mixing, focus-free effect; what can fail
  // here is the machine having no output at all.
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    throw std::runtime_error("no audio output device");
  }
}

void QtSoundPort::load(const QString& name, const QString& assetPath) {
  const QString resource = QStringLiteral(":/") + assetPath;
  if (!QFile::exists(resource)) {
    throw std::runtime_error(("missing asset " + assetPath).toStdString());
  }
  auto* player = new QSoundEffect();
  player->setLoopCount(1);
  player->setSource(QUrl(QStringLiteral("qrc:/") + assetPath));
  delete _players.value(name);
  _players.insert(name, player);
}

void QtSoundPort::play(const QString& name, double volume) {
  QSoundEffect* player = _players.value(name);
  if (player == nullptr) {
    return;
  }
  if (player->status() == QSoundEffect::Error) {
    throw std::runtime_error("the sound could not be decoded");
  }
  player->stop();
  player->setVolume(static_cast<float>(volume));
  player->play();
}

void QtSoundPort::releaseAll() {
  qDeleteAll(_players);
  _players.clear();
}

}  // namespace zanvi
