#pragma once

#include <QString>

#include <vector>

namespace zanvi {

// The audio output AppFx plays through. Failures are reported by throwing
// std::exception; AppFx swallows them with a diagnostic line.
class SoundPort {
 public:
  virtual ~SoundPort() = default;
  // Short interface sounds that mix with other audio and take no focus.
  virtual void configure() = 0;
  // Preloads one sound for low-latency playback; it stays loaded after it ends.
  virtual void load(const QString& name, const QString& assetPath) = 0;
  // Stops the sound if it plays, sets the volume and plays it from the start.
  virtual void play(const QString& name, double volume) = 0;
  virtual void releaseAll() = 0;
};

// The platform's simple haptic feedback kinds, used when patterns are unavailable.
enum class HapticKind { heavyImpact, mediumImpact, lightImpact, vibrate, selectionClick };

// The vibration device. Queries and commands may throw std::exception.
class HapticPort {
 public:
  virtual ~HapticPort() = default;
  virtual bool hasVibrator() = 0;
  virtual bool hasAmplitudeControl() = 0;
  virtual bool hasCustomVibrations() = 0;
  // Durations alternate pause and vibration (starting with a pause); intensities
  // are 0-255 per step, or empty when the device has no amplitude control.
  virtual void vibrate(const std::vector<int>& pattern, const std::vector<int>& intensities) = 0;
  virtual void feedback(HapticKind kind) = 0;
  virtual void cancel() = 0;
};

}  // namespace zanvi
