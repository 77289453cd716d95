#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class AppFx;
class AuthState;
class ServersState;
class VpnService;

// What the servers screen lists, filtered by its search text, and the actions behind its
// rows and buttons. Rows are maps {id, code, real, label, audience, tags, selected, online,
// showKey}; tags are {text, tone}.
class ServersPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QVariantList customRows READ customRows NOTIFY changed)
  Q_PROPERTY(QVariantList networkRows READ networkRows NOTIFY changed)
  Q_PROPERTY(QVariantList demoRows READ demoRows NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString refreshError READ refreshError NOTIFY changed)  // empty when none

 public:
  struct Deps {
    ServersState& servers;
    VpnService& vpn;
    AuthState& auth;
    AppFx& fx;
  };

  explicit ServersPresenter(Deps deps, QObject* parent = nullptr);

  QString search() const { return search_; }
  void setSearch(const QString& text);
  QString subtitle() const;
  QVariantList customRows() const;
  QVariantList networkRows() const;
  QVariantList demoRows() const;
  bool loading() const;
  QString refreshError() const;

  // After the first frame: latencies of the servers not measured yet.
  Q_INVOKABLE void opened();
  // The refresh button and the retry card: the list and every latency anew.
  Q_INVOKABLE void refresh();
  // Pulling the list down: the list only.
  Q_INVOKABLE void pullRefresh();
  // A tapped row: the selection sound, then the entry becomes the selected one.
  Q_INVOKABLE void select(const QString& id);

  // The search text, trimmed and lower-cased, is empty or found in the entry's country, city,
  // id (as it is) or shown city name.
  static bool matches(const VpnServerInfo& server, const QString& search);
  // The row's tags in their order; `latency` is the measured one of a network server.
  static QVariantList tagsFor(const VpnServerInfo& server, bool online, std::optional<int> latency);

 signals:
  void changed();

 private:
  QVariantList rows(const std::vector<VpnServerInfo>& servers, bool network) const;

  ServersState& servers_;
  VpnService& vpn_;
  AuthState& auth_;
  AppFx& fx_;
  QString search_;
};

}  // namespace zanvi
