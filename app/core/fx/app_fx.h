#pragma once

#include "app/core/fx/fx_ports.h"

#include <QHash>
#include <QObject>

namespace zanvi {

class AppPrefs;

// The app's short feedback effects: a sound and a haptic pattern per
// connection change, a tap for buttons, a tick for selections. Both channels
// follow the settings, default to off, and never disturb the app on failure.
class AppFx : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY changed)
  Q_PROPERTY(bool haptics READ haptics NOTIFY changed)

 public:
  enum class Effect { connected, connecting, disconnected, error, tap, select };
  Q_ENUM(Effect)

  AppFx(AppPrefs& prefs, SoundPort& sound, HapticPort& haptics, QObject* parent = nullptr);

  // Queries the vibrator and preloads the five sounds; effects stay silent
  // until it has run (and if it failed).
  void init();

  Q_INVOKABLE void connected() { play(Effect::connected); }
  Q_INVOKABLE void connecting() { play(Effect::connecting); }
  Q_INVOKABLE void disconnected() { play(Effect::disconnected); }
  Q_INVOKABLE void error() { play(Effect::error); }
  Q_INVOKABLE void tap() { play(Effect::tap); }
  Q_INVOKABLE void select() { play(Effect::select); }
  Q_INVOKABLE void cancelHaptics();

  bool sounds() const;
  bool haptics() const;
  // Stores the setting and notifies; switching on previews the tick.
  void setSounds(bool on);

  void dispose();

  bool audioReady() const { return _audioReady; }

  // Sound names in load order; the asset of each is "sounds/<name>.wav".
  static const QStringList& soundNames();

 signals:
  void changed();

 private:
  void play(Effect effect);
  void playSound(const QString& name, double volume);
  void runPattern(const std::vector<int>& pattern, const std::vector<int>& intensities,
                  HapticKind fallback);

  AppPrefs& _prefs;
  SoundPort& _sound;
  HapticPort& _haptics;
  bool _hasVibrator = false;
  bool _hasAmplitudeControl = false;
  bool _hasCustomVibrations = false;
  bool _audioReady = false;
};

}  // namespace zanvi
