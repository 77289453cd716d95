#include "app/core/fx/qt_sound_port.h"

#include "app/core/fx/app_fx.h"
#include "app/core/storage/app_prefs.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace zanvi {
namespace {

using testing::HasSubstr;

// What the port's call threw, or "" when it did not.
std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

// Without the module beside the program, the effects go silent the way they do on a machine
// without audio, and the reason names the module.
TEST(QtSoundPortTest, AMissingModuleKeepsTheEffectsSilentWithItsReason) {
  QTemporaryDir folder;
  QSettings(folder.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)
      .setValue("fx_sounds", true);
  AppPrefs prefs(folder.filePath(QStringLiteral("prefs.ini")));
  prefs.init();
  QtSoundPort sound(folder.path());
  DesktopHapticPort haptics;
  AppFx effects(prefs, sound, haptics);

  testing::internal::CaptureStderr();
  effects.init();
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_THAT(diagnostics, HasSubstr("[ZanviVPN] audio unavailable: sound module: "));
  EXPECT_THAT(diagnostics, HasSubstr("zanvivpn-sound"));
  EXPECT_FALSE(effects.audioReady());
  testing::internal::CaptureStderr();
  effects.connected();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Asked directly, every call that needs the module fails with the same reason.
  const std::function<void()> calls[] = {
      [&] { sound.configure(); },
      [&] { sound.load(QStringLiteral("tick"), QStringLiteral("sounds/tick.wav")); },
      [&] { sound.play(QStringLiteral("tick"), 1.0); },
  };
  for (const auto& call : calls) {
    EXPECT_THAT(failureOf(call), HasSubstr("sound module: "));
  }
  sound.releaseAll();  // nothing was loaded, so nothing to release
}

// The module built beside the programs loads and answers: the missing asset is named by its
// port, which only the module has.
TEST(QtSoundPortTest, TheModuleBesideTheProgramsAnswers) {
  QtSoundPort sound(QStringLiteral(ZANVI_SOUND_MODULE_DIR));
  EXPECT_EQ(
      failureOf([&] { sound.load(QStringLiteral("none"), QStringLiteral("sounds/none.wav")); }),
      "missing asset sounds/none.wav");
  sound.releaseAll();
}

}  // namespace
}  // namespace zanvi
