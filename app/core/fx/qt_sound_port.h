#pragma once

#include "app/core/fx/fx_ports.h"

#include <QHash>

#include <memory>

class QSoundEffect;

namespace zanvi {

// SoundPort over Qt Multimedia's low-latency QSoundEffect; the WAVs are
// compiled into the app's resources under ":/sounds/".
class QtSoundPort final : public SoundPort {
 public:
  QtSoundPort();
  ~QtSoundPort() override;

  void configure() override;
  void load(const QString& name, const QString& assetPath) override;
  void play(const QString& name, double volume) override;
  void releaseAll() override;

 private:
  QHash<QString, QSoundEffect*> _players;
};

// The desktop has no vibration motor: every query says so, so AppFx takes its
// fallback path, and the fallback kinds have nothing to drive.
class DesktopHapticPort final : public HapticPort {
 public:
  bool hasVibrator() override { return false; }
  bool hasAmplitudeControl() override { return false; }
  bool hasCustomVibrations() override { return false; }
  void vibrate(const std::vector<int>&, const std::vector<int>&) override {}
  void feedback(HapticKind) override {}
  void cancel() override {}
};

}  // namespace zanvi
