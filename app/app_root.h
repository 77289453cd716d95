#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/storage/secure_store.h"
#include "app/core/vpn/tunnel_check.h"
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
    // The tunnel check; empty: the build's trace and connectivity targets.
    std::function<QCoro::Task<TunnelCheck>(std::optional<ProxyEndpoint>)> checkTunnel;

    // A root kept inside `folder` (settings, secure store), silent, on `clock`, with a backend
    // address that refuses at once: for tests, the screenshot tour and the benchmarks.
    static Options isolatedIn(const QString& folder, Clock* clock);
  };

  AppRoot(channel::BinaryMessenger& messenger, Options options, QObject* parent = nullptr);
  ~AppRoot() override;

  // Opens the settings, fixes the language, makes the shared objects and builds the frame
  // window, while the secure store restores the session (or continues as a guest) and loads
  // the own keys on its thread; the server-list refresh follows the first frame. False when
  // the window could not be built. The program shows the window from here.
  bool open();
  // open(), then until the store's part is done: for tests and tools that read the state.
  QCoro::Task<bool> start();
  // Done once the session and the own keys are loaded.
  QCoro::Task<void> loaded();
  bool isLoaded() const;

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

 signals:
  void storesLoaded();

 private:
  void registerForQml();
  QCoro::Task<void> loadStores();
  // Runs `then` once the stores are loaded (now, if they are), unless `context` is gone.
  void whenLoaded(QObject* context, std::function<void()> then);
  void holdInputUntilLoaded(QQuickWindow* window);

  channel::BinaryMessenger& _messenger;
  Options _options;
  std::unique_ptr<AppObjects> _objects;
  std::unique_ptr<QQmlApplicationEngine> _engine;
  bool _loaded = false;
};

}  // namespace zanvi
