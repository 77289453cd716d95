#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "app/core/site_links.h"
#include "app/core/ui/view_context.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class AppFx;
class AppPrefs;
class AuthState;
class Clock;
class DesktopBridge;
class UiPorts;
class VpnService;

// The settings tab: what its account, VPN, language and about rows show, and their actions.
// Redraws whenever the session, the settings or the effects notify.
class SettingsPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString email READ email NOTIFY changed)        // empty when unknown
  Q_PROPERTY(QString planName READ planName NOTIFY changed)  // "free" when none
  Q_PROPERTY(bool paidPlan READ paidPlan NOTIFY changed)
  Q_PROPERTY(QString planLine READ planLine NOTIFY changed)
  Q_PROPERTY(bool tunnel READ tunnel NOTIFY changed)
  Q_PROPERTY(QString modeLine READ modeLine NOTIFY changed)
  Q_PROPERTY(QString killSwitchLine READ killSwitchLine NOTIFY changed)
  // 0 system, 1 Russian, 2 English.
  Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
  Q_PROPERTY(QString supportLine READ supportLine CONSTANT)
  Q_PROPERTY(QString coreLogPath READ coreLogPath CONSTANT)
  Q_PROPERTY(bool coreLogPathInCaps READ coreLogPathInCaps CONSTANT)
  Q_PROPERTY(QString version READ version CONSTANT)

 public:
  struct Deps {
    AuthState& auth;
    AppPrefs& prefs;
    AppFx& fx;
    DesktopBridge& bridge;
    VpnService& vpn;
    UiPorts& ui;
    Clock& clock;
  };
  struct Ports {
    std::function<void(const QUrl&)> openUrl;  // in the system's external application
    QString coreLogPath;
    QUrl coreLogUrl;
  };

  SettingsPresenter(Deps deps, SiteLinks links, Ports ports, ViewContextPtr view,
                    QObject* parent = nullptr);

  bool signedIn() const;
  QString email() const;
  QString planName() const;
  bool paidPlan() const;
  QString planLine() const;
  bool tunnel() const;
  QString modeLine() const;
  // The kill switch's one line: what it does and what ends it in full-tunnel mode; in proxy
  // mode, why it does nothing there.
  QString killSwitchLine() const;
  int languageIndex() const;
  QString supportLine() const;
  QString coreLogPath() const { return _ports.coreLogPath; }
  // Sublines are set in capitals; a path may be only where paths ignore case (Windows).
  static bool coreLogPathInCaps();
  static QString version() { return QStringLiteral("0.2.1 (6)"); }

  // "plan {plan}", with " · {days} days left" when the plan has an end: days rounded up, 0
  // once less than a millisecond remains.
  static QString planText(const QString& planName, const std::optional<QDateTime>& expiresAt,
                          const QDateTime& now);
  // The service status as the mode sheet reads it.
  static QVariantMap helperStatusMap(const HelperStatus& status);

  Q_INVOKABLE void openSupport() { _ports.openUrl(_links.supportBot()); }
  Q_INVOKABLE void openPrivacy() { _ports.openUrl(_links.privacy()); }
  Q_INVOKABLE void openTerms() { _ports.openUrl(_links.terms()); }
  Q_INVOKABLE void openCoreLog() { _ports.openUrl(_ports.coreLogUrl); }
  // Switches the interface language; the frame is rebuilt in it.
  Q_INVOKABLE void selectLanguage(int index);
  Q_INVOKABLE void signOut();
  // Stores the switch; turning it off lifts a block at once.
  Q_INVOKABLE void setKillSwitch(bool on);
  // Asks the host for the tunnel service status; `modeSheetReady` follows only while the
  // screen is still shown.
  Q_INVOKABLE void openMode();

 signals:
  void changed();
  void modeSheetReady(const QVariantMap& helperStatus, bool vpnActive);

 private:
  QCoro::Task<void> runOpenMode();

  AuthState& _auth;
  AppPrefs& _prefs;
  DesktopBridge& _bridge;
  VpnService& _vpn;
  UiPorts& _ui;
  Clock& _clock;
  SiteLinks _links;
  Ports _ports;
  ViewContextPtr _view;
  bool _askingHelper = false;
};

}  // namespace zanvi
