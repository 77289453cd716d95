#pragma once

#include <QObject>

namespace zanvi {

struct AppObjects;
class DeleteAccountPresenter;
class HomePresenter;
class KeysPresenter;
class ModeSheetPresenter;
class PasswordResetPresenter;
class ReferralPresenter;
class ServerLinkPresenter;
class ServersPresenter;
class SettingsPresenter;
class ShellController;
class SignInPresenter;
class SubscriptionPresenter;

// Builds the logic object of each screen and sheet over the shared objects, owned by `owner`
// (its QML item); the views reach it by type, e.g. Presenters.servers(page). Each area's
// wiring (wiring/<area>_presenters.cpp) defines the methods of its screens.
class Presenters : public QObject {
  Q_OBJECT

 public:
  explicit Presenters(AppObjects& objects, QObject* parent = nullptr);

  // The shell and the home screen.
  Q_INVOKABLE zanvi::ShellController* shell(QObject* owner);
  Q_INVOKABLE zanvi::HomePresenter* home(QObject* owner);
  // The servers and keys screens and the key sheet.
  Q_INVOKABLE zanvi::ServersPresenter* servers(QObject* owner);
  Q_INVOKABLE zanvi::ServerLinkPresenter* serverLink(QObject* owner);
  Q_INVOKABLE zanvi::KeysPresenter* keys(QObject* owner);
  // The sign-in pages, settings and their sheets.
  Q_INVOKABLE zanvi::SignInPresenter* signIn(QObject* owner);
  Q_INVOKABLE zanvi::PasswordResetPresenter* passwordReset(QObject* owner);
  Q_INVOKABLE zanvi::DeleteAccountPresenter* deleteAccount(QObject* owner);
  Q_INVOKABLE zanvi::SettingsPresenter* settings(QObject* owner);
  Q_INVOKABLE zanvi::ReferralPresenter* referral(QObject* owner);
  // The subscription screen and the mode sheet.
  Q_INVOKABLE zanvi::SubscriptionPresenter* subscription(QObject* owner);
  Q_INVOKABLE zanvi::ModeSheetPresenter* modeSheet(QObject* owner);

 private:
  // QML must never delete a presenter: its owner's item, or the presenter itself, ends it.
  template <typename T>
  static T* kept(T* presenter) {
    keepByCpp(presenter);
    return presenter;
  }
  static void keepByCpp(QObject* presenter);

  AppObjects& _objects;
};

}  // namespace zanvi
