#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/api/http_client.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class AppPrefs;
class AuthState;
class BackendClient;
class VpnService;

// The answer of an import: keys added and one text per problem, in the order met.
struct ImportResult {
  int added = 0;
  QStringList errors;
};

// TCP connect time in ms to host:port; none when it does not answer.
using TcpProbe = std::function<QCoro::Task<std::optional<int>>(QString host, int port)>;

struct ServersStateOptions {
  TcpProbe tcpProbe;  // none: custom keys get no latency
  std::chrono::milliseconds subscriptionTimeout{15000};
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The catalogue of everything the user can connect to: the operator's network servers, the
// user's own keys and the demo servers, with the selection, latencies, import, rename and
// removal. Observable: `changed()` follows every change synchronously, except the answer of
// one key's check within a check of all, which only `customUpdated` tells (the check's end
// notifies); the finer signals say which part changed, so a list of a thousand own keys
// redraws one row, not all of them.
class ServersState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool fresh READ fresh NOTIFY changed)
  Q_PROPERTY(QString refreshError READ refreshErrorText NOTIFY changed)   // empty when none
  Q_PROPERTY(QDateTime refreshedAt READ refreshedAtValue NOTIFY changed)  // invalid when none
  Q_PROPERTY(bool probing READ probing NOTIFY changed)
  Q_PROPERTY(bool probingCustom READ probingCustom NOTIFY changed)
  Q_PROPERTY(QVariantList networkServers READ networkServersValue NOTIFY changed)
  Q_PROPERTY(QVariantList customServers READ customServersValue NOTIFY changed)
  Q_PROPERTY(QVariantList demoServers READ demoServersValue NOTIFY changed)
  Q_PROPERTY(QVariant selected READ selectedValue NOTIFY changed)

 public:
  ServersState(AppPrefs& prefs, CustomKeysStore& store, BackendClient& backend,
               ServersStateOptions options = {}, QObject* parent = nullptr);

  static VpnServerInfo builtInServer();
  // Built anew on every call, in the interface language of the moment.
  static std::vector<VpnServerInfo> demoServers();

  bool loading() const { return _loading; }
  bool fresh() const { return _fresh; }
  const std::optional<QString>& refreshError() const { return _refreshError; }
  const std::optional<QDateTime>& refreshedAt() const { return _refreshedAt; }
  bool probing() const { return _probing; }
  bool probingCustom() const { return _probingCustom; }
  const std::vector<VpnServerInfo>& networkServers() const { return _networkServers; }
  const std::vector<VpnServerInfo>& customServers() const { return _customServers; }
  const std::vector<CustomKey>& customKeys() const { return _customKeys; }
  const QHash<QString, std::optional<int>>& customLatency() const { return _customLatency; }
  const QHash<QString, QStringList>& customWarnings() const { return _customWarnings; }

  // Custom servers, then network servers, then the demo table.
  std::vector<VpnServerInfo> all() const;
  std::optional<VpnServerInfo> byId(const std::optional<QString>& id) const;
  VpnServerInfo selected() const;
  void select(const VpnServerInfo& server);
  std::optional<int> latencyOf(const QString& id) const;

  QCoro::Task<void> loadCustom();
  QCoro::Task<void> refresh();
  QCoro::Task<void> probeLatency(AuthState& auth, VpnService& vpn, bool force = false);
  QCoro::Task<void> probeCustom();
  QCoro::Task<ImportResult> importKeys(QString text);
  QCoro::Task<void> removeCustom(QString id);
  QCoro::Task<void> renameCustom(QString id, QString name);

  // For QML.
  QString refreshErrorText() const { return _refreshError.value_or(QString()); }
  QDateTime refreshedAtValue() const { return _refreshedAt.value_or(QDateTime()); }
  QVariantList networkServersValue() const;
  QVariantList customServersValue() const;
  QVariantList demoServersValue() const;
  QVariant selectedValue() const { return QVariant::fromValue(selected()); }
  Q_INVOKABLE QVariant latencyValue(const QString& id) const;
  Q_INVOKABLE QVariant customLatencyValue(const QString& id) const;
  Q_INVOKABLE QStringList customWarningsOf(const QString& id) const;

  // The row of `id` in `customServers`; -1 when it has none. `likely` is looked at first: a
  // caller walking the list knows where the entry was.
  int customRow(const QString& id, std::size_t likely = std::size_t(-1)) const;

  // How many custom keys are checked at the same time.
  static constexpr int kProbeConcurrency = 16;

 signals:
  void changed();
  // `customServers` was replaced as a whole.
  void customReset();
  // `count` entries were appended from row `first` on.
  void customInserted(int first, int count);
  void customRemoved(int row);
  // The entry at `row` was renamed, or its check answered.
  void customUpdated(int row);
  void selectedChanged();
  // The network list, its latencies or the refresh state.
  void networkChanged();
  void probingCustomChanged();

 private:
  // Parses `keys` into entries and their warnings; the keys whose link no longer parses are
  // left out. Pure, so it runs off the UI thread.
  struct Entries {
    std::vector<VpnServerInfo> servers;
    QHash<QString, QStringList> warnings;
  };
  static Entries entriesFor(const std::vector<CustomKey>& keys);
  void append(Entries entries);
  QCoro::Task<void> probeRows(std::vector<VpnServerInfo> servers);
  QCoro::Task<QStringList> downloadSubscription(QString url, std::vector<std::string>& links);
  QCoro::Task<std::optional<int>> probeOne(VpnServerInfo server);

  AppPrefs& _prefs;
  CustomKeysStore& _store;
  BackendClient& _backend;
  ServersStateOptions _options;
  HttpClient _downloads;

  std::vector<VpnServerInfo> _networkServers;
  bool _loading = false;
  bool _fresh = false;
  std::optional<QString> _refreshError;
  std::optional<QDateTime> _refreshedAt;
  std::optional<QString> _selectedId;
  QHash<QString, int> _latencies;
  QHash<QString, QString> _linkCache;
  bool _probing = false;
  std::vector<CustomKey> _customKeys;
  std::vector<VpnServerInfo> _customServers;
  QHash<QString, std::optional<int>> _customLatency;
  QHash<QString, QStringList> _customWarnings;
  bool _probingCustom = false;
};

}  // namespace zanvi
