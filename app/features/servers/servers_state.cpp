/*
 * Holds the catalogue of own keys, network servers and fixed demo entries, with the selection and
 * the measured latencies. Storage, the backend and the probes are reached through coroutines that
 * may outlive this object, so they check a QPointer after a wait before touching members again.
 * Fields are changed first and signals sent afterwards, so a listener reads the new state. Own
 * keys report single rows through the custom signals, the network list reports as a whole through
 * networkChanged, and flags keep a second refresh or probe of the same kind from starting.
 */
#include "app/features/servers/servers_state.h"

#include <QCoroFuture>
#include <QPointer>

#include <memory>

#include "app/core/api/api_errors.h"
#include "app/core/api/backend_client.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/core/off_thread.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/servers/custom_server_entry.h"
#include "engine/key_parser.h"

namespace zanvi {
namespace {

// Marks the entry as not real and gives it a fixed latency, which catalogueTags shows in place of
// a measured one.
VpnServerInfo demo(const char* id, const char* countryRu, const char* countryEn, const char* code,
                   const char* cityRu, const char* cityEn, ServerTier tier, int latency) {
  VpnServerInfo info;
  info.id = QString::fromLatin1(id);
  info.country = L::t(QString::fromUtf8(countryRu), QString::fromUtf8(countryEn));
  info.countryCode = QString::fromLatin1(code);
  info.city = L::t(QString::fromUtf8(cityRu), QString::fromUtf8(cityEn));
  info.tier = tier;
  info.real = false;
  info.latency = latency;
  return info;
}

template <typename List>
QVariantList variants(const List& servers) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(servers.size()));
  for (const VpnServerInfo& server : servers) {
    list.push_back(QVariant::fromValue(server));
  }
  return list;
}

}  // namespace

// The network list starts with the built-in server, and refresh never replaces it with an empty
// one. Code calling _networkServers.front() relies on this.
ServersState::ServersState(AppPrefs& prefs, CustomKeysStore& store, BackendClient& backend,
                           ServersStateOptions options, QObject* parent)
    : QObject(parent),
      _prefs(prefs),
      _store(store),
      _backend(backend),
      _options(std::move(options)),
      _networkServers{builtInServer()} {}

VpnServerInfo ServersState::builtInServer() {
  VpnServerInfo info;
  info.id = QStringLiteral("nl-ams-1");
  info.country = L::t(QStringLiteral("Нидерланды"), QStringLiteral("Netherlands"));
  info.countryCode = QStringLiteral("NL");
  info.city = L::t(QStringLiteral("Амстердам"), QStringLiteral("Amsterdam"));
  info.tier = ServerTier::free;
  info.real = true;
  return info;
}

std::vector<VpnServerInfo> ServersState::demoServers() {
  // Built anew on each call, so the country and city texts are picked by L::t at that moment.
  return {
      demo("de-fra-1", "Германия", "Germany", "DE", "Франкфурт", "Frankfurt", ServerTier::free, 24),
      demo("gb-lon-1", "Великобритания", "United Kingdom", "GB", "Лондон", "London",
           ServerTier::free, 21),
      demo("tr-ist-1", "Турция", "Turkey", "TR", "Стамбул", "Istanbul", ServerTier::free, 48),
      demo("us-nyc-1", "США", "United States", "US", "Нью-Йорк", "New York", ServerTier::premium,
           96),
      demo("jp-tyo-1", "Япония", "Japan", "JP", "Токио", "Tokyo", ServerTier::premium, 178),
      demo("sg-sin-1", "Сингапур", "Singapore", "SG", "Сингапур", "Singapore", ServerTier::premium,
           205),
  };
}

std::vector<VpnServerInfo> ServersState::all() const {
  // Own keys come first, then the network, then the demos; byId searches in the same order, so the
  // first of two equal ids wins.
  std::vector<VpnServerInfo> list = _customServers;
  list.insert(list.end(), _networkServers.begin(), _networkServers.end());
  const auto demos = demoServers();
  list.insert(list.end(), demos.begin(), demos.end());
  return list;
}

std::optional<VpnServerInfo> ServersState::byId(const std::optional<QString>& id) const {
  if (!id) {
    return std::nullopt;
  }
  // In the order of `all`, without building it: read on every redraw of the home screen.
  for (const auto* list : {&_customServers, &_networkServers}) {
    for (const VpnServerInfo& server : *list) {
      if (server.id == *id) {
        return server;
      }
    }
  }
  for (const VpnServerInfo& server : demoServers()) {
    if (server.id == *id) {
      return server;
    }
  }
  return std::nullopt;
}

// Finds an own key's row, trying the likely one before scanning. If a probe started on row 5 and
// row 2 was removed meanwhile, row 5 holds another id and the scan returns 4. A key without a row
// gives -1.
int ServersState::customRow(const QString& id, std::size_t likely) const {
  if (likely < _customServers.size() && _customServers[likely].id == id) {
    return static_cast<int>(likely);
  }
  for (std::size_t row = 0; row < _customServers.size(); ++row) {
    if (_customServers[row].id == id) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

VpnServerInfo ServersState::selected() const {
  // A choice made in this run goes before the stored one. An id that is not in the catalogue falls
  // back to the first network server.
  const std::optional<QString> id = _selectedId ? _selectedId : _prefs.selectedServerId();
  return byId(id).value_or(_networkServers.front());
}

void ServersState::select(const VpnServerInfo& server) {
  // Kept in memory and in the preferences before the signals, since listeners may call selected()
  // at once.
  _selectedId = server.id;
  _prefs.setSelectedServerId(server.id);
  emit selectedChanged();
  emit changed();
}

std::optional<int> ServersState::latencyOf(const QString& id) const {
  const auto it = _latencies.constFind(id);
  return it == _latencies.cend() ? std::nullopt : std::optional<int>(*it);
}

// Parses stored keys into rows and warnings without touching the object's fields, so it can run
// off the UI thread. A key that fails to parse is logged and skipped, so there may be fewer rows
// than keys.
ServersState::Entries ServersState::entriesFor(const std::vector<CustomKey>& keys) {
  Entries entries;
  entries.servers.reserve(keys.size());
  for (const CustomKey& key : keys) {
    try {
      const ParsedKey parsed = KeyParser::parse(key.link.toStdString());
      QStringList warnings;
      for (const std::string& warning : parsed.warnings) {
        warnings.push_back(QString::fromStdString(warning));
      }
      // An empty list is inserted too, so a key parsed again replaces its earlier warnings.
      entries.warnings.insert(key.id, warnings);
      entries.servers.push_back(customServerEntry(key, parsed));
    } catch (const std::exception& error) {
      diagnostic("custom key " + key.id + " skipped: " + QString::fromUtf8(error.what()));
    }
  }
  return entries;
}

void ServersState::append(Entries entries) {
  if (entries.servers.empty()) {
    return;
  }
  // The warnings go in before the rows are announced, so a view reading a new row finds them.
  _customWarnings.insert(entries.warnings);
  // Taken before the insert: with 3 rows present and 2 new ones the signal is customInserted(3,
  // 2).
  const int first = static_cast<int>(_customServers.size());
  const int count = static_cast<int>(entries.servers.size());
  _customServers.insert(_customServers.end(), std::make_move_iterator(entries.servers.begin()),
                        std::make_move_iterator(entries.servers.end()));
  emit customInserted(first, count);
}

// Replaces the own keys with the stored ones. The job works on a copy of the keys because the
// originals are moved into _customKeys afterwards, including those that gave no row.
QCoro::Task<void> ServersState::loadCustom() {
  QPointer<ServersState> self(this);
  std::vector<CustomKey> keys = co_await _store.read();
  // The object may have been destroyed during the wait; only locals of the coroutine may be used
  // until this check has passed.
  if (!self) {
    co_return;
  }
  // Built outside the co_await: GCC 12 destroys temporaries inside co_await expressions twice.
  auto job = offThread([keys] { return entriesFor(keys); });
  Entries entries = co_await job;
  if (!self) {
    co_return;
  }
  _customKeys = std::move(keys);
  _customWarnings.insert(entries.warnings);
  _customServers = std::move(entries.servers);
  emit customReset();
  emit changed();
}

QCoro::Task<void> ServersState::refresh() {
  // A call during a running refresh ends at once, without waiting for the running one.
  if (_loading) {
    co_return;
  }
  QPointer<ServersState> self(this);
  // Set before the first wait, so no second call can slip in between.
  _loading = true;
  _refreshError.reset();
  emit networkChanged();
  emit changed();
  try {
    std::vector<VpnServerInfo> servers = co_await _backend.servers();
    if (!self) {
      co_return;
    }
    // An empty answer keeps the previous list and sets neither _fresh nor an error text.
    if (!servers.empty()) {
      _networkServers = std::move(servers);
      _fresh = true;
      _refreshedAt = _options.now();
    }
  } catch (const std::exception& error) {
    // The awaited request can also throw after the object is gone, so the check is repeated here.
    if (!self) {
      co_return;
    }
    diagnostic("GET /servers failed: " + failureText(error));
    _refreshError = L::t(QString("Список серверов не обновился — показан сохранённый."),
                         QString("Server list not refreshed — showing the saved one."));
  }
  _loading = false;
  emit networkChanged();
  emit changed();
}

// Measures the network servers one after another, for signed-in users only. Without force, servers
// that already have a latency are skipped. Both auth and vpn are held by reference across the
// waits, so they must live until the run ends.
QCoro::Task<void> ServersState::probeLatency(AuthState& auth, VpnService& vpn, bool force) {
  if (_probing || !auth.signedIn()) {
    co_return;
  }
  QPointer<ServersState> self(this);
  _probing = true;
  emit networkChanged();
  emit changed();
  // A copy, because a refresh during one of the waits may replace _networkServers and would
  // invalidate the loop.
  const std::vector<VpnServerInfo> servers = _networkServers;
  for (const VpnServerInfo& server : servers) {
    if (!force && _latencies.contains(server.id)) {
      continue;
    }
    try {
      // Links are kept by server id, so force repeats the measurement but not the link request. An
      // empty link counts as not cached.
      QString link = _linkCache.value(server.id);
      if (link.isEmpty()) {
        const VpnLinkResult result = co_await auth.api().vpnLink(server.id);
        if (!self) {
          co_return;
        }
        link = result.link;
        _linkCache.insert(server.id, link);
      }
      const std::optional<int> ms = co_await vpn.measureDelay(link);
      if (!self) {
        co_return;
      }
      // No answer stores nothing: an earlier value stays, and a server without one is tried again
      // in the next run.
      if (ms) {
        _latencies.insert(server.id, *ms);
      }
    } catch (const std::exception& error) {
      if (!self) {
        co_return;
      }
      // One failing server is logged and the loop goes on, so the code below still clears
      // _probing.
      diagnostic("latency " + server.id + ": " + failureText(error));
    }
    // Sent after each measured server, so results appear one by one and not at the end of the run.
    emit networkChanged();
    emit changed();
  }
  _probing = false;
  emit networkChanged();
  emit changed();
}

// Checks one own key's endpoint. A missing endpoint, a missing probe function and a failed probe
// all give an empty result. The entry is taken by value so that it lives through the wait, and no
// member is used after that wait.
QCoro::Task<std::optional<int>> ServersState::probeOne(VpnServerInfo server) {
  try {
    // The entry was parsed when it was loaded: its host and port are read back, not parsed
    // again for every check.
    const auto endpoint = customEndpoint(server);
    if (!endpoint || !_options.tcpProbe) {
      co_return std::nullopt;
    }
    co_return co_await _options.tcpProbe(endpoint->first, endpoint->second);
  } catch (const std::exception& error) {
    diagnostic("probe " + server.id + " failed: " + failureText(error));
    co_return std::nullopt;
  }
}

QCoro::Task<void> ServersState::probeRows(std::vector<VpnServerInfo> servers) {
  // A few probes at a time, each pulling the next entry when it is done: a thousand keys
  // never open a thousand connections at once, and every answer shows in its row at once.
  auto next = std::make_shared<std::size_t>(0);
  // The lambda captures nothing: what a worker needs arrives as parameters, which its coroutine
  // frame keeps across the waits.
  auto worker = [](ServersState* state, std::shared_ptr<std::size_t> next,
                   std::shared_ptr<const std::vector<VpnServerInfo>> list) -> QCoro::Task<void> {
    QPointer<ServersState> alive(state);
    while (alive && *next < list->size()) {
      // Taken and advanced before the wait, so the other workers get later entries.
      const std::size_t at = (*next)++;
      const VpnServerInfo& server = (*list)[at];
      const std::optional<int> ms = co_await state->probeOne(server);
      if (!alive) {
        co_return;
      }
      // Stored even without an answer: an id present with an empty value means checked but silent,
      // an absent id means not checked yet.
      state->_customLatency.insert(server.id, ms);
      // Unless keys were added or removed meanwhile, the row is still the entry's place.
      if (const int row = state->customRow(server.id, at); row >= 0) {
        emit state->customUpdated(row);
      }
    }
  };
  const auto list = std::make_shared<const std::vector<VpnServerInfo>>(std::move(servers));
  std::vector<QCoro::Task<void>> running;
  // Each worker starts here and runs to its first wait. With fewer entries than workers, the spare
  // ones find nothing left and end.
  for (int i = 0; i < kProbeConcurrency; ++i) {
    running.push_back(worker(this, next, list));
  }
  // Waiting for each worker in turn makes the whole probe end with the slowest one, whatever order
  // they finish in.
  for (auto& task : running) {
    co_await task;
  }
}

QCoro::Task<void> ServersState::probeCustom() {
  // With no own keys the flag never changes, so the screen gets no brief probing state.
  if (_probingCustom || _customServers.empty()) {
    co_return;
  }
  QPointer<ServersState> self(this);
  _probingCustom = true;
  emit probingCustomChanged();
  emit changed();
  // Passed by value, so rows can be added, removed or renamed while the checks run.
  co_await probeRows(_customServers);
  if (!self) {
    co_return;
  }
  _probingCustom = false;
  emit probingCustomChanged();
  emit changed();
}

// Removes a key from the store first and from memory after that: if the write throws, the rows and
// the selection stay as they were.
QCoro::Task<void> ServersState::removeCustom(QString id) {
  QPointer<ServersState> self(this);
  std::vector<CustomKey> remaining;
  remaining.reserve(_customKeys.size());
  for (const CustomKey& key : _customKeys) {
    if (key.id != id) {
      remaining.push_back(key);
    }
  }
  co_await _store.write(remaining);
  if (!self) {
    co_return;
  }
  _customLatency.remove(id);
  _customWarnings.remove(id);
  _customKeys = std::move(remaining);
  // A key that never parsed has no row; it still leaves the store, but no row removal is
  // announced.
  if (const int row = customRow(id); row >= 0) {
    _customServers.erase(_customServers.begin() + row);
    emit customRemoved(row);
  }
  const std::optional<QString> selectedId = _selectedId ? _selectedId : _prefs.selectedServerId();
  // Selecting the first network server also overwrites the stored id, so the removed key's id does
  // not stay in the preferences.
  if (selectedId == id) {
    select(_networkServers.front());
  }
  emit changed();
}

// Writes the full list with the new name before memory changes, so a write that throws leaves the
// old name in place. An id that matches no key changes no row.
QCoro::Task<void> ServersState::renameCustom(QString id, QString name) {
  QPointer<ServersState> self(this);
  std::vector<CustomKey> renamed = _customKeys;
  std::vector<CustomKey> changedKeys;
  for (CustomKey& key : renamed) {
    if (key.id == id) {
      key.name = name;
      changedKeys.push_back(key);
    }
  }
  co_await _store.write(renamed);
  if (!self) {
    co_return;
  }
  _customKeys = std::move(renamed);
  // Only the renamed key is parsed again; a key that does not parse has no row.
  Entries entries = entriesFor(changedKeys);
  _customWarnings.insert(entries.warnings);
  for (VpnServerInfo& entry : entries.servers) {
    // Looked up only now, because rows may have moved during the write.
    if (const int row = customRow(entry.id); row >= 0) {
      // Replaced in place: the row keeps its position, and only this one is announced.
      _customServers[static_cast<std::size_t>(row)] = std::move(entry);
      emit customUpdated(row);
    }
  }
  emit changed();
}

QVariantList ServersState::networkServersValue() const {
  return variants(_networkServers);
}
QVariantList ServersState::customServersValue() const {
  return variants(_customServers);
}
QVariantList ServersState::demoServersValue() const {
  return variants(demoServers());
}

QVariant ServersState::latencyValue(const QString& id) const {
  const auto ms = latencyOf(id);
  // An invalid QVariant stands for not measured and reaches QML as undefined, so 0 stays a real
  // value.
  return ms ? QVariant(*ms) : QVariant();
}

QVariant ServersState::customLatencyValue(const QString& id) const {
  // An unknown id yields an empty optional, so a key not checked yet and one that did not answer
  // look the same here.
  const auto ms = _customLatency.value(id);
  return ms ? QVariant(*ms) : QVariant();
}

QStringList ServersState::customWarningsOf(const QString& id) const {
  // Gives an empty list for an id without stored warnings, such as a network server's.
  return _customWarnings.value(id);
}

}  // namespace zanvi
