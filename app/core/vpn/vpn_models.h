#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <optional>

namespace zanvi {

// The enumerations of the tunnel engine, in their contract order (screens compare and map by it).
// They live in their own meta namespace so QML can read them; use them as zanvi::ServerTier etc.
namespace vpn_enums {
Q_NAMESPACE

enum class ServerTier { free, premium };
Q_ENUM_NS(ServerTier)

enum class VpnConnectionState { disconnected, connecting, connected, error };
Q_ENUM_NS(VpnConnectionState)

// `none` whenever the state is not `connecting`.
enum class ConnectPhase { none, key, permission, core, handshake };
Q_ENUM_NS(ConnectPhase)

}  // namespace vpn_enums

using vpn_enums::ConnectPhase;
using vpn_enums::ServerTier;
using vpn_enums::VpnConnectionState;

// Backend "tier": exactly "premium" is premium; anything else, or nothing, is free.
ServerTier serverTierFromBackend(const std::optional<QString>& tier);

// One entry of the server catalogue: a network server, a custom key (`link` set) or a demo
// server (`real` false). An immutable value; change it by building a new one.
struct VpnServerInfo {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString country MEMBER country)
  Q_PROPERTY(QString countryCode MEMBER countryCode)
  Q_PROPERTY(QString city MEMBER city)
  Q_PROPERTY(zanvi::vpn_enums::ServerTier tier MEMBER tier)
  Q_PROPERTY(bool real MEMBER real)
  Q_PROPERTY(QVariant latency READ latencyValue)  // null when none
  Q_PROPERTY(bool isCustom READ isCustom)
  Q_PROPERTY(QString label READ label)
  Q_PROPERTY(QString cityName READ cityName)
  Q_PROPERTY(QString customHost READ customHost)
  Q_PROPERTY(QString protocolLabel READ protocolLabel)
  Q_PROPERTY(QString audienceLabel READ audienceLabel)

 public:
  QString id{};           // never empty
  QString country{};      // custom keys: "host:port"
  QString countryCode{};  // custom keys: "VL", "VM", "TR", "SS" or "??"
  QString city{};         // custom keys: the display name
  ServerTier tier = ServerTier::free;
  bool real = true;              // false for demo servers: nothing leaves the device
  std::optional<int> latency{};  // ms; demo servers only
  std::optional<QString> audience{};
  std::optional<QString> link{};      // the share link; its presence marks a custom key
  std::optional<QString> protocol{};  // custom keys: the parsed key's label

  bool isCustom() const { return link.has_value(); }
  // Custom key: "name · host:port", untranslated. Otherwise "country, city" through L::place.
  QString label() const;
  QString cityName() const;
  QString customHost() const;
  QString protocolLabel() const;
  QString audienceLabel() const;
  QVariant latencyValue() const { return latency ? QVariant(*latency) : QVariant(); }

  friend bool operator==(const VpnServerInfo&, const VpnServerInfo&) = default;
};

// A snapshot of the running connection; the default value is the zero snapshot.
struct VpnSessionStats {
  Q_GADGET
  Q_PROPERTY(qint64 elapsedMs READ elapsedMs)
  Q_PROPERTY(qint64 bytesUp MEMBER bytesUp)
  Q_PROPERTY(qint64 bytesDown MEMBER bytesDown)
  Q_PROPERTY(QString address READ addressText)  // empty when none

 public:
  std::chrono::milliseconds elapsed{0};
  qint64 bytesUp = 0;
  qint64 bytesDown = 0;
  std::optional<QString> address{};  // demo connections only ("10.66.…")

  static VpnSessionStats zero() { return {}; }
  qint64 elapsedMs() const { return elapsed.count(); }
  QString addressText() const { return address.value_or(QString()); }

  friend bool operator==(const VpnSessionStats&, const VpnSessionStats&) = default;
};

// The tunnel service as the host reports it.
struct HelperStatus {
  bool installed = false;
  bool reachable = false;
  QString version{};         // empty when the host reports none
  QString bundledVersion{};  // the version shipped with this app; empty when unknown
  bool outdated = false;

  bool ready() const { return installed && reachable && !outdated; }

  friend bool operator==(const HelperStatus&, const HelperStatus&) = default;
};

// The host's view of the machine's routing.
struct NetworkCheck {
  QString defaultInterface{};   // carries the default route; empty when unknown
  QString physicalInterface{};  // carries traffic outside any tunnel; empty when unknown
  bool otherVpn = false;        // another VPN holds the default route
  QStringList connectedVpns{};  // VPN profiles the host can stop
  QStringList vpnApps{};        // running VPN applications

  friend bool operator==(const NetworkCheck&, const NetworkCheck&) = default;
};

}  // namespace zanvi

Q_DECLARE_METATYPE(zanvi::HelperStatus)
Q_DECLARE_METATYPE(zanvi::NetworkCheck)
