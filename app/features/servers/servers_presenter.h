#pragma once

#include <QObject>
#include <QString>

#include "app/features/servers/server_search_filter.h"

namespace zanvi {

class AppFx;
class AuthState;
class ServersState;
class VpnService;

// What the servers screen lists, filtered by its search text, and the actions behind its
// rows and buttons. Each section is a list model behind a search filter; rows carry the roles
// of ServerListModel.
class ServersPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
  Q_PROPERTY(zanvi::ServerSearchFilter* customRows READ customRows CONSTANT)
  Q_PROPERTY(zanvi::ServerSearchFilter* networkRows READ networkRows CONSTANT)
  Q_PROPERTY(zanvi::ServerSearchFilter* demoRows READ demoRows CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString refreshError READ refreshError NOTIFY refreshErrorChanged)  // "" when none

 public:
  struct Deps {
    ServersState& servers;
    VpnService& vpn;
    AuthState& auth;
    AppFx& fx;
  };

  explicit ServersPresenter(Deps deps, QObject* parent = nullptr);

  QString search() const { return _search; }
  void setSearch(const QString& text);
  QString subtitle() const;
  ServerSearchFilter* customRows() const { return _custom; }
  ServerSearchFilter* networkRows() const { return _network; }
  ServerSearchFilter* demoRows() const { return _demo; }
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

 signals:
  void searchChanged();
  void subtitleChanged();
  void loadingChanged();
  void refreshErrorChanged();

 private:
  void onNetworkChanged();

  ServersState& _servers;
  VpnService& _vpn;
  AuthState& _auth;
  AppFx& _fx;
  QString _search;
  ServerSearchFilter* _custom;
  ServerSearchFilter* _network;
  ServerSearchFilter* _demo;
  QString _subtitle;
  bool _loading = false;
  QString _refreshError;
};

}  // namespace zanvi
