#include "app/core/fx/sound_module.h"

#include <QAudioDevice>
#include <QFile>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtGlobal>

#include <stdexcept>

namespace zanvi {
namespace {

// Qt Multimedia's low-latency QSoundEffect; the WAVs are compiled into the app's resources
// under ":/sounds/", which the module sees as the program registered them.
class SoundEffectPort final : public SoundPort {
 public:
  ~SoundEffectPort() override { releaseAll(); }

  void configure() override {
    // QSoundEffect already plays as a mixing, focus-free effect; what can fail here is the
    // machine having no output at all.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
      throw std::runtime_error("no audio output device");
    }
  }

  void load(const QString& name, const QString& assetPath) override {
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

  void play(const QString& name, double volume) override {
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

  void releaseAll() override {
    qDeleteAll(_players);
    _players.clear();
  }

 private:
  QHash<QString, QSoundEffect*> _players;
};

}  // namespace
}  // namespace zanvi

extern "C" Q_DECL_EXPORT zanvi::SoundPort* zanvi_create_sound_port() {
  return new zanvi::SoundEffectPort();
}
