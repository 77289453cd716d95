#pragma once

#include "app/core/fx/fx_ports.h"

#include <QString>

#include <memory>

class QLibrary;

namespace zanvi {

// SoundPort over Qt Multimedia, which lives in the sound module (sound_module.h) beside the
// program: the first call loads it, so a run that never starts the effects never loads Qt
// Multimedia. A module that cannot be loaded fails every call with the reason, as a machine
// without audio does.
class QtSoundPort final : public SoundPort {
 public:
  // `folder` holds the module; empty: the running program's folder.
  explicit QtSoundPort(QString folder = {});
  ~QtSoundPort() override;

  void configure() override;
  void load(const QString& name, const QString& assetPath) override;
  void play(const QString& name, double volume) override;
  void releaseAll() override;

 private:
  SoundPort& module();

  QString _folder;
  std::unique_ptr<QLibrary> _library;
  std::unique_ptr<SoundPort> _port;
  QString _failure;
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
