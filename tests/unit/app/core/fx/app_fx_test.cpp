/*
 * Runs AppFx against fake sound and haptic ports that write each call as a line of text into one
 * shared trace, so the tests can check the order of sounds against vibrations. The fixture keeps
 * the settings in a temporary INI file: a test first stores switches and sets the ports' flags,
 * then calls start(), then triggers effects and compares the trace. Flags on the fakes choose the
 * device's abilities or make a call throw.
 */
#include "app/core/fx/app_fx.h"

#include "app/core/storage/app_prefs.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zanvi {
namespace {

using Trace = std::vector<std::string>;

// The output is empty only before the first number, so that one gets no comma. An empty list gives
// an empty string.
std::string join(const std::vector<int>& v) {
  std::string out;
  for (int x : v) {
    out += (out.empty() ? "" : ",") + std::to_string(x);
  }
  return out;
}

// The failure flags are checked before the trace is written, so a call that throws leaves no line
// behind.
struct RecordingSound : SoundPort {
  Trace& trace;
  bool failLoad = false;
  bool failPlay = false;
  explicit RecordingSound(Trace& t) : trace(t) {}
  void configure() override {}
  void load(const QString& name, const QString& path) override {
    if (failLoad) {
      throw std::runtime_error("decoder missing");
    }
    trace.push_back("load " + name.toStdString() + " " + path.toStdString());
  }
  void play(const QString& name, double volume) override {
    if (failPlay) {
      throw std::runtime_error("device lost");
    }
    // std::to_string gives six decimals, so 0.8 becomes "0.800000" and is cut to "0.8". Further
    // digits are dropped, not rounded.
    trace.push_back("sound " + name.toStdString() + " " + std::to_string(volume).substr(0, 3));
  }
  void releaseAll() override {}
};

struct RecordingHaptics : HapticPort {
  Trace& trace;
  bool vibrator = false, amplitude = false, custom = false, failVibrate = false;
  explicit RecordingHaptics(Trace& t) : trace(t) {}
  bool hasVibrator() override { return vibrator; }
  bool hasAmplitudeControl() override { return amplitude; }
  bool hasCustomVibrations() override { return custom; }
  void vibrate(const std::vector<int>& p, const std::vector<int>& i) override {
    if (failVibrate) {
      throw std::runtime_error("busy");
    }
    trace.push_back("vibrate " + join(p) + " / " + join(i));
  }
  void feedback(HapticKind kind) override {
    // The number is the enum's underlying value, so the expected traces depend on the order of
    // HapticKind.
    trace.push_back("feedback " + std::to_string(static_cast<int>(kind)));
  }
  void cancel() override { trace.push_back("cancel"); }
};

class AppFxTest : public testing::Test {
 protected:
  void SetUp() override { iniPath = dir.filePath("prefs.ini"); }

  // Writes settings the way a user editing the store by hand would.
  void store(const char* key, bool value) {
    // The QSettings object is destroyed on return, which writes the value to the file before
    // start() reads it.
    QSettings raw(iniPath, QSettings::IniFormat);
    raw.setValue(key, value);
  }

  // Builds new preferences and effects over the same file and ports, so stored keys and port flags
  // carry over. The trace is cleared last, which drops the lines from loading. A later call
  // replaces fx, so a reference from an earlier call must not be used after it.
  AppFx& start() {
    prefs = std::make_unique<AppPrefs>(iniPath);
    prefs->init();
    fx = std::make_unique<AppFx>(*prefs, sound, haptics);
    fx->init();
    trace.clear();
    return *fx;
  }

  QTemporaryDir dir;
  QString iniPath;
  // Members are destroyed in reverse order, so fx goes before the preferences, ports and trace it
  // works with.
  Trace trace;
  RecordingSound sound{trace};
  RecordingHaptics haptics{trace};
  std::unique_ptr<AppPrefs> prefs;
  std::unique_ptr<AppFx> fx;
};

TEST_F(AppFxTest, LoadsTheFiveSoundsInOrder) {
  // Set up without start(), because start() would clear the load lines this test compares.
  prefs = std::make_unique<AppPrefs>(iniPath);
  prefs->init();
  AppFx local(*prefs, sound, haptics);
  local.init();
  EXPECT_TRUE(local.audioReady());
  EXPECT_EQ(trace,
            (Trace{"load connected sounds/connected.wav", "load handshake sounds/handshake.wav",
                   "load disconnected sounds/disconnected.wav", "load error sounds/error.wav",
                   "load tick sounds/tick.wav"}));
}

TEST_F(AppFxTest, SilentByDefaultAndTheSoundSwitchPreviewsTheTick) {
  AppFx& effects = start();
  effects.connected();
  effects.connecting();
  effects.select();
  effects.error();
  EXPECT_TRUE(trace.empty());

  int notified = 0;
  QObject::connect(&effects, &AppFx::changed, [&] { ++notified; });
  // Turning sounds on plays the tick at 1.0, while select() plays the same sound at 0.6.
  effects.setSounds(true);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(prefs->sounds());
  EXPECT_EQ(trace, (Trace{"sound tick 1.0"}));
}

TEST_F(AppFxTest, WithoutAVibratorTheFallbackKindsRun) {
  store("fx_sounds", true);
  store("fx_haptics", true);
  AppFx& effects = start();
  effects.connected();
  effects.connecting();
  effects.disconnected();
  effects.error();
  effects.tap();
  effects.select();
  // No vibrator: nothing to cancel; the selection's feedback leads its sound.
  EXPECT_EQ(trace, (Trace{"sound connected 1.0", "feedback 0", "sound handshake 1.0", "feedback 2",
                          "sound disconnected 0.8", "feedback 1", "sound error 1.0", "feedback 3",
                          "feedback 2", "feedback 4", "sound tick 0.6"}));
}

TEST_F(AppFxTest, PatternsRunOnACapableDeviceAndConnectingCancelsNothing) {
  store("fx_haptics", true);
  haptics.vibrator = haptics.custom = true;
  haptics.amplitude = true;
  AppFx& effects = start();
  // Sounds stay off here, so only haptics appear. Even positions have intensity 0 and are pauses:
  // 0,45,70,90 begins at once, buzzes for 45, rests for 70 and buzzes for 90. Connected cancels
  // the running pattern before starting its own.
  effects.connecting();
  effects.connected();
  EXPECT_EQ(trace, (Trace{"vibrate 0,14,110,16,100,18,90,20,80,24,70,28 / "
                          "0,40,0,60,0,85,0,115,0,150,0,190",
                          "cancel", "vibrate 0,45,70,90,120,30 / 0,255,0,230,0,90"}));

  // Without amplitude control the intensities are left out.
  haptics.amplitude = false;
  start().tap();
  EXPECT_EQ(trace, (Trace{"vibrate 0,12 / "}));
}

TEST_F(AppFxTest, FailuresAreSwallowedWithTheirDiagnosticLines) {
  store("fx_sounds", true);
  store("fx_haptics", true);
  haptics.vibrator = haptics.custom = true;
  haptics.failVibrate = true;
  sound.failPlay = true;
  AppFx& effects = start();
  testing::internal::CaptureStderr();
  // The sound failure must not stop the haptics. The exact comparison also shows that the failed
  // vibration prints no line of its own.
  effects.error();
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_EQ(diag, "[ZanviVPN] sound error failed: device lost\n");
  // The pattern failed, so the fallback ran once instead.
  EXPECT_EQ(trace, (Trace{"cancel", "feedback 3"}));

  sound.failLoad = true;
  testing::internal::CaptureStderr();
  AppFx& broken = start();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ZanviVPN] audio unavailable: decoder missing\n");
  EXPECT_FALSE(broken.audioReady());
  // Playing would work again, yet no sound line appears because loading failed during init.
  // Haptics do not depend on audio and still run.
  sound.failPlay = false;
  haptics.failVibrate = false;
  broken.connected();
  EXPECT_EQ(trace, (Trace{"cancel", "vibrate 0,45,70,90,120,30 / "}));
}

}  // namespace
}  // namespace zanvi
