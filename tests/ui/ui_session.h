#pragma once

// Boots the real app root offscreen over a temporary home, a manual clock and a scripted host
// on the channel (a tunnel check that passes at once), and drives it the way a user does: by
// objectName, clicks and keys. Shared by the UI tests and the screenshot tour.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_root.h"
#include "app/core/clock.h"
#include "app/features/servers/servers_state.h"
#include "channel/binary_messenger.h"
#include "channel/method_channel.h"

namespace zanvi::uitest {

class UiSession {
 public:
  UiSession();
  ~UiSession();

  // Boots the root; `language` is stored first unless empty (the system language then).
  // False when the window could not be built.
  bool boot(const QString& language = {});

  QQuickWindow* window() const { return root_->window(); }
  AppRoot& root() { return *root_; }
  // The catalogue the screens show, for setting up and checking what they did.
  ServersState& servers() const;
  // The first visible item named `name`, or nullptr.
  QQuickItem* find(const QString& name) const;
  QString text(const QString& name) const;
  bool click(const QString& name);
  void key(int key, Qt::KeyboardModifiers modifiers);
  void resize(int width, int height);
  // Lets queued work and bindings run.
  void settle(int rounds = 5);
  // Moves the manual clock on in steps, letting the event loop run between them.
  void advance(std::chrono::milliseconds total,
               std::chrono::milliseconds step = std::chrono::milliseconds(100));
  // The console's entries as the log holds them, and its lines as the home screen draws them
  // (the texts and the screen reader's names of the rows in sight).
  QStringList consoleTexts() const;
  QStringList drawnConsoleTexts() const;
  QStringList drawnConsoleNames() const;

  // Set before boot: the backend's address (empty: one that refuses at once).
  std::string backendBaseUrl;
  // Set before boot: the kill switch setting is stored on.
  bool killSwitch = false;
  // A test's own answers to host calls: return true once `result` has been answered; calls it
  // leaves go to the healthy host below.
  std::function<bool(const channel::MethodCall& call, channel::MethodResult& result)> hostAnswer;

  // The host's calls so far, and the error it gives "connect" (none when the code is empty).
  std::vector<std::string> hostCalls;
  std::string connectErrorCode;
  std::string connectErrorMessage;

 private:
  QTemporaryDir home_;
  ManualClock clock_;
  std::unique_ptr<channel::InProcessLink> link_;
  std::unique_ptr<channel::MethodChannel> host_;
  std::unique_ptr<AppRoot> root_;
};

}  // namespace zanvi::uitest
