#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

#include "app/core/storage/secure_store.h"
#include "channel/binary_messenger.h"
#include "engine/build_settings.h"

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace zanvi {

class AppPrefs;
struct AppObjects;
class AuthState;
class Clock;
class ConnectFlow;
class ConsoleLog;
class NavState;
class VpnService;

// The app's start-up sequence and its root: the eight shared objects, registered once for QML
// and kept for the whole run, and the frame window built over them.
class AppRoot : public QObject {
  Q_OBJECT

 public:
  struct Options {
    BuildSettings settings = BuildSettings::defaults();
    QString prefsIniPath;            // empty: the per-user store
    SecureStoreOptions secureStore;  // folder empty: the per-user folder
    Clock* clock = nullptr;          // null: the system clock
    bool sounds = true;              // false: effects play into a silent port (tests, tools)

    // A root kept inside `folder` (settings, secure store), silent, on `clock`, with a backend
    // address that refuses at once: for tests, the screenshot tour and the benchmarks.
    static Options isolatedIn(const QString& folder, Clock* clock);
  };

  AppRoot(channel::BinaryMessenger& messenger, Options options, QObject* parent = nullptr);
  ~AppRoot() override;

  // Opens the settings, fixes the language, restores the session or continues as a guest,
  // loads the own keys, starts the server-list refresh and builds the frame window. False
  // when the window could not be built.
  QCoro::Task<bool> start();

  QQuickWindow* window() const;
  QQmlApplicationEngine* engine() const;
  // Stops the service's timers and discards the views; the shared objects stay.
  void dispose();

  // For the shell: after its first frame, the auto-connect check for the shell `owner`.
  Q_INVOKABLE void shellShown(QObject* controller, QObject* owner);

  // The shared objects, for the program and its tests; valid once start() has run.
  AppPrefs& prefs() const;
  AuthState& auth() const;
  ConsoleLog& console() const;
  NavState& nav() const;
  VpnService& vpn() const;
  ConnectFlow& flow() const;

  // The root whose views `engine` shows, and its shared objects: for the QML singletons.
  static AppRoot* of(QQmlEngine* engine);
  static AppObjects& objectsOf(QQmlEngine* engine);

 private:
  void registerForQml();

  channel::BinaryMessenger& _messenger;
  Options _options;
  std::unique_ptr<AppObjects> _objects;
  std::unique_ptr<QQmlApplicationEngine> _engine;
};

}  // namespace zanvi
