#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "engine/routing_rules.h"

namespace zanvi {

// The keys of the preferences store, exact as stored.
namespace prefs_keys {
inline constexpr char kSelectedServer[] = "vpn_selected_server";
inline constexpr char kLanguage[] = "ui_language";
inline constexpr char kAutoConnect[] = "vpn_auto_connect";
inline constexpr char kSounds[] = "fx_sounds";
inline constexpr char kHaptics[] = "fx_haptics";
inline constexpr char kAnimations[] = "fx_animations";
inline constexpr char kEdgeGlow[] = "fx_edge_glow";
inline constexpr char kDesktopTunnel[] = "desktop_tunnel";
inline constexpr char kDomainRouting[] = "vpn_domain_routing";
inline constexpr char kKillSwitch[] = "vpn_kill_switch";
inline constexpr char kKillSwitchLan[] = "vpn_kill_switch_lan";
}  // namespace prefs_keys

// The user's persistent, non-secret settings over QSettings. Observable: `changed()` is emitted
// after every setter, whether or not the value changed. When the store cannot be opened every
// getter returns its default and setters only notify.
class AppPrefs : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString selectedServerId READ selectedServerIdText WRITE setSelectedServerId NOTIFY
                 changed)  // empty when none
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
  Q_PROPERTY(bool autoConnect READ autoConnect WRITE setAutoConnect NOTIFY changed)
  Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY changed)
  Q_PROPERTY(bool haptics READ haptics NOTIFY changed)
  Q_PROPERTY(bool animations READ animations WRITE setAnimations NOTIFY changed)
  Q_PROPERTY(bool edgeGlow READ edgeGlow WRITE setEdgeGlow NOTIFY changed)
  Q_PROPERTY(bool desktopTunnel READ desktopTunnel WRITE setDesktopTunnel NOTIFY changed)
  Q_PROPERTY(bool killSwitch READ killSwitch WRITE setKillSwitch NOTIFY changed)
  Q_PROPERTY(bool killSwitchLan READ killSwitchLan WRITE setKillSwitchLan NOTIFY changed)

 public:
  using StoreFactory = std::function<std::unique_ptr<QSettings>()>;

  // The per-user store of organisation "ZanviVPN".
  explicit AppPrefs(QObject* parent = nullptr);
  // An INI file at `iniPath` (tests, portable setups).
  explicit AppPrefs(const QString& iniPath, QObject* parent = nullptr);
  AppPrefs(StoreFactory openStore, QObject* parent);
  ~AppPrefs() override;

  // Opens the store. On failure writes "[ZanviVPN] prefs unavailable: <why>" to the diagnostic
  // output and carries on without a store. Call once, before anything reads a setting.
  void init();
  bool available() const { return _store != nullptr; }

  std::optional<QString> selectedServerId() const;
  void setSelectedServerId(const QString& id);
  QString language() const;  // "system", "ru" or "en"
  void setLanguage(const QString& language);
  bool autoConnect() const;
  void setAutoConnect(bool on);
  bool sounds() const;
  void setSounds(bool on);
  bool haptics() const;  // changed only by editing the store outside the app
  bool animations() const;
  void setAnimations(bool on);
  bool edgeGlow() const;
  void setEdgeGlow(bool on);
  bool desktopTunnel() const;  // true: full tunnel; false: system proxy
  void setDesktopTunnel(bool on);
  // Full-tunnel mode: block the internet when the VPN drops, until Reconnect or Disconnect.
  bool killSwitch() const;
  void setKillSwitch(bool on);
  // While it blocks, let the local network through.
  bool killSwitchLan() const;
  void setKillSwitchLan(bool on);
  // A missing, empty or malformed stored value reads as the default rule.
  DomainRoutingRule domainRouting() const;
  void setDomainRouting(const DomainRoutingRule& rule);

  // Any boolean key with its default from the key table; same result as the named getter.
  bool getBool(const char* key, bool fallback) const;

 signals:
  void changed();

 private:
  void setBool(const char* key, bool value);
  void setValue(const char* key, const QVariant& value);
  std::optional<QVariant> value(const char* key) const;
  QString selectedServerIdText() const { return selectedServerId().value_or(QString()); }

  StoreFactory _openStore;
  std::unique_ptr<QSettings> _store;
};

}  // namespace zanvi
