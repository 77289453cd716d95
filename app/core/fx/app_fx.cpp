/*
 * Turns each effect into a sound and a vibration by looking up a fixed spec and sending it to the
 * two ports. init() records what the devices can do, and later calls read those flags together
 * with the stored settings. The channels fail separately: an exception from one port is caught
 * here, so the other still gets its turn.
 */
#include "app/core/fx/app_fx.h"

#include "app/core/diagnostics.h"
#include "app/core/storage/app_prefs.h"

#include <exception>
#include <optional>

namespace zanvi {

namespace {

// One effect's recipe. `pattern` and `intensities` run in parallel, one intensity per step, so
// they must keep the same length; pauses have intensity 0. `fallback` serves when the pattern
// cannot be played.
struct EffectSpec {
  bool cancelsHaptics;
  std::optional<QString> sound;
  double volume;
  std::vector<int> pattern;
  std::vector<int> intensities;
  HapticKind fallback;
};

const EffectSpec& specFor(AppFx::Effect effect) {
  using E = AppFx::Effect;
  // Read in pairs of pause and vibration: 45 ms at 255, a 70 ms pause, 90 ms at 230, a 120 ms
  // pause, then 30 ms at 90, or 355 ms in all.
  static const EffectSpec connected{true,
                                    QStringLiteral("connected"),
                                    1.0,
                                    {0, 45, 70, 90, 120, 30},
                                    {0, 255, 0, 230, 0, 90},
                                    HapticKind::heavyImpact};
  // The pulses grow from 14 to 28 ms and from 40 to 190 in strength while the pauses shrink from
  // 110 to 70 ms. It lasts 570 ms, so an outcome can arrive while it still runs; the outcome specs
  // cancel it first.
  static const EffectSpec connecting{false,
                                     QStringLiteral("handshake"),
                                     1.0,
                                     {0, 14, 110, 16, 100, 18, 90, 20, 80, 24, 70, 28},
                                     {0, 40, 0, 60, 0, 85, 0, 115, 0, 150, 0, 190},
                                     HapticKind::lightImpact};
  static const EffectSpec disconnected{true,
                                       QStringLiteral("disconnected"),
                                       0.8,
                                       {0, 30, 60, 18},
                                       {0, 140, 0, 70},
                                       HapticKind::mediumImpact};
  static const EffectSpec error{
      true, QStringLiteral("error"), 1.0, {0, 60, 60, 60}, {0, 255, 0, 255}, HapticKind::vibrate};
  static const EffectSpec tap{false, std::nullopt, 1.0, {0, 12}, {0, 90}, HapticKind::lightImpact};
  static const EffectSpec select{false,    QStringLiteral("tick"),    0.6, {0, 10},
                                 {0, 120}, HapticKind::selectionClick};
  switch (effect) {
    case E::connected:
      return connected;
    case E::connecting:
      return connecting;
    case E::disconnected:
      return disconnected;
    case E::error:
      return error;
    case E::tap:
      return tap;
    case E::select:
      return select;
  }
  // Reached only by a value outside the enumerators.
  return tap;
}

QString describe(const std::exception& e) {
  return QString::fromUtf8(e.what());
}

}  // namespace

AppFx::AppFx(AppPrefs& prefs, SoundPort& sound, HapticPort& haptics, QObject* parent)
    : QObject(parent), _prefs(prefs), _sound(sound), _haptics(haptics) {}

const QStringList& AppFx::soundNames() {
  // init() loads just these names, so a sound named in a spec has to be listed here as well.
  static const QStringList names{QStringLiteral("connected"), QStringLiteral("handshake"),
                                 QStringLiteral("disconnected"), QStringLiteral("error"),
                                 QStringLiteral("tick")};
  return names;
}

void AppFx::init() {
  try {
    // If the first query throws, all three flags stay false and runPattern() uses the fallback
    // kinds.
    _hasVibrator = _haptics.hasVibrator();
    _hasAmplitudeControl = _haptics.hasAmplitudeControl();
    _hasCustomVibrations = _haptics.hasCustomVibrations();
  } catch (const std::exception& e) {
    diagnostic(QStringLiteral("vibration unavailable: ") + describe(e));
  }
  try {
    _sound.configure();
    for (const QString& name : soundNames()) {
      _sound.load(name, QStringLiteral("sounds/") + name + QStringLiteral(".wav"));
    }
    // Set only after every load succeeded; one failing sound keeps them all silent.
    _audioReady = true;
  } catch (const std::exception& e) {
    diagnostic(QStringLiteral("audio unavailable: ") + describe(e));
  }
}

bool AppFx::sounds() const {
  return _prefs.sounds();
}

bool AppFx::haptics() const {
  return _prefs.haptics();
}

void AppFx::setSounds(bool on) {
  // Stored before the preview, because playSound() reads the setting back and would otherwise stay
  // silent.
  _prefs.setSounds(on);
  emit changed();
  if (on) {
    playSound(QStringLiteral("tick"), 1.0);
  }
}

void AppFx::play(Effect effect) {
  const EffectSpec& spec = specFor(effect);
  // Stops a pattern still running, even when haptics have since been switched off in the settings.
  if (spec.cancelsHaptics) {
    cancelHaptics();
  }
  // A selection should feel instant, so its vibration leads; elsewhere the sound does.
  if (effect == Effect::select) {
    runPattern(spec.pattern, spec.intensities, spec.fallback);
  }
  if (spec.sound) {
    playSound(*spec.sound, spec.volume);
  }
  if (effect != Effect::select) {
    runPattern(spec.pattern, spec.intensities, spec.fallback);
  }
}

void AppFx::playSound(const QString& name, double volume) {
  if (!_prefs.sounds() || !_audioReady) {
    return;
  }
  try {
    _sound.play(name, volume);
  } catch (const std::exception& e) {
    diagnostic(QStringLiteral("sound ") + name + QStringLiteral(" failed: ") + describe(e));
  }
}

void AppFx::runPattern(const std::vector<int>& pattern, const std::vector<int>& intensities,
                       HapticKind fallback) {
  if (!_prefs.haptics()) {
    return;
  }
  try {
    if (_hasVibrator && _hasCustomVibrations) {
      // Without amplitude control the list is passed empty, as the port expects, and only the
      // timing is kept.
      _haptics.vibrate(pattern, _hasAmplitudeControl ? intensities : std::vector<int>{});
    } else {
      _haptics.feedback(fallback);
    }
  } catch (const std::exception&) {
    try {
      // Also reached when feedback() itself threw above, which makes this a second try of the same
      // call.
      _haptics.feedback(fallback);
    } catch (const std::exception&) {
      // Feedback is optional: a second failure is ignored.
    }
  }
}

void AppFx::cancelHaptics() {
  if (!_hasVibrator) {
    return;
  }
  try {
    _haptics.cancel();
  } catch (const std::exception&) {
    // Nothing to undo when the device refuses.
  }
}

void AppFx::dispose() {
  // Cleared first, so later plays are dropped even if releasing throws; only a successful init()
  // sets it again.
  _audioReady = false;
  try {
    _sound.releaseAll();
  } catch (const std::exception& e) {
    diagnostic(QStringLiteral("audio unavailable: ") + describe(e));
  }
}

}  // namespace zanvi
