#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/ui/view_context.h"

namespace zanvi {

class AuthState;
class Clock;
class TelegramLoginPoller;
class TelegramLoginService;
class UiPorts;

// The sign-in and registration screens: their submits, the registration checks, the Telegram
// sign-in up to its wait sheet, and the outside links of the consent note. A screen closes
// itself when `done()` arrives.
class SignInPresenter : public QObject {
  Q_OBJECT
  // The local check's text, else the session's error; empty when none.
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool telegramStarting READ telegramStarting NOTIFY changed)

 public:
  struct Deps {
    AuthState& auth;
    Clock& clock;
    UiPorts& ui;
  };
  struct Ports {
    std::function<void(const QUrl&)> openUrl;  // in the system's external application
    QUrl terms;
    QUrl privacy;
  };

  SignInPresenter(Deps deps, std::unique_ptr<TelegramLoginService> telegram, Ports ports,
                  ViewContextPtr view, QObject* parent = nullptr);
  ~SignInPresenter() override;

  QString error() const;
  bool telegramStarting() const { return _telegramStarting; }

  // E-mail trimmed, the password as typed; no local checks.
  Q_INVOKABLE void signIn(const QString& email, const QString& password);
  Q_INVOKABLE void signUp(const QString& email, const QString& password, const QString& repeat);
  // Asks the backend for a code, opens the bot, then hands the wait sheet its poller through
  // `telegramWaiting`.
  Q_INVOKABLE void startTelegram();
  // The wait sheet closed with `result` (true: confirmed, false: cancelled, else dismissed).
  Q_INVOKABLE void telegramClosed(const QVariant& result);
  Q_INVOKABLE void openBot();
  Q_INVOKABLE void openTerms() { _ports.openUrl(_ports.terms); }
  Q_INVOKABLE void openPrivacy() { _ports.openUrl(_ports.privacy); }
  Q_INVOKABLE void continueAsGuest();

 signals:
  void changed();
  // Signed in: the screen closes, back to where it was opened from.
  void done();
  void telegramWaiting(QObject* poller);

 private:
  QCoro::Task<void> runSignIn(bool registering, QString email, QString password);
  QCoro::Task<void> runTelegram();
  void finishIfSignedIn();

  AuthState& _auth;
  std::unique_ptr<TelegramLoginService> _telegram;
  Clock& _clock;
  UiPorts& _ui;
  Ports _ports;
  ViewContextPtr _view;
  std::optional<QString> _localError;
  bool _telegramStarting = false;
  QPointer<TelegramLoginPoller> _poller;
};

}  // namespace zanvi
