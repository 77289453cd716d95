#include "app/features/servers/servers_state.h"

#include <QPointer>

#include "app/core/api/api_errors.h"
#include "app/core/api/backend_client.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/servers/custom_server_entry.h"
#include "engine/key_parser.h"

namespace zanvi {
namespace {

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
  for (const VpnServerInfo& server : all()) {
    if (server.id == *id) {
      return server;
    }
  }
  return std::nullopt;
}

VpnServerInfo ServersState::selected() const {
  const std::optional<QString> id = _selectedId ? _selectedId : _prefs.selectedServerId();
  return byId(id).value_or(_networkServers.front());
}

void ServersState::select(const VpnServerInfo& server) {
  _selectedId = server.id;
  _prefs.setSelectedServerId(server.id);
  emit changed();
}

std::optional<int> ServersState::latencyOf(const QString& id) const {
  const auto it = _latencies.constFind(id);
  return it == _latencies.cend() ? std::nullopt : std::optional<int>(*it);
}

void ServersState::rebuild() {
  std::vector<VpnServerInfo> entries;
  entries.reserve(_customKeys.size());
  for (const CustomKey& key : _customKeys) {
    try {
      const ParsedKey parsed = KeyParser::parse(key.link.toStdString());
      QStringList warnings;
      for (const std::string& warning : parsed.warnings) {
        warnings.push_back(QString::fromStdString(warning));
      }
      _customWarnings.insert(key.id, warnings);
      entries.push_back(customServerEntry(key, parsed));
    } catch (const std::exception& error) {
      diagnostic("custom key " + key.id + " skipped: " + QString::fromUtf8(error.what()));
    }
  }
  _customServers = std::move(entries);
}

QCoro::Task<void> ServersState::loadCustom() {
  QPointer<ServersState> self(this);
  std::vector<CustomKey> keys = co_await _store.read();
  if (!self) {
    co_return;
  }
  _customKeys = std::move(keys);
  rebuild();
  emit changed();
}

QCoro::Task<void> ServersState::refresh() {
  if (_loading) {
    co_return;
  }
  QPointer<ServersState> self(this);
  _loading = true;
  _refreshError.reset();
  emit changed();
  try {
    std::vector<VpnServerInfo> servers = co_await _backend.servers();
    if (!self) {
      co_return;
    }
    if (!servers.empty()) {
      _networkServers = std::move(servers);
      _fresh = true;
      _refreshedAt = _options.now();
    }
  } catch (const std::exception& error) {
    if (!self) {
      co_return;
    }
    diagnostic("GET /servers failed: " + failureText(error));
    _refreshError = L::t(QString("Список серверов не обновился — показан сохранённый."),
                         QString("Server list not refreshed — showing the saved one."));
  }
  _loading = false;
  emit changed();
}

QCoro::Task<void> ServersState::probeLatency(AuthState& auth, VpnService& vpn, bool force) {
  if (_probing || !auth.signedIn()) {
    co_return;
  }
  QPointer<ServersState> self(this);
  _probing = true;
  emit changed();
  const std::vector<VpnServerInfo> servers = _networkServers;
  for (const VpnServerInfo& server : servers) {
    if (!force && _latencies.contains(server.id)) {
      continue;
    }
    try {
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
      if (ms) {
        _latencies.insert(server.id, *ms);
      }
    } catch (const std::exception& error) {
      if (!self) {
        co_return;
      }
      diagnostic("latency " + server.id + ": " + failureText(error));
    }
    emit changed();
  }
  _probing = false;
  emit changed();
}

QCoro::Task<std::optional<int>> ServersState::probeOne(VpnServerInfo server) {
  try {
    const ParsedKey parsed = KeyParser::parse(server.link.value_or(QString()).toStdString());
    if (!_options.tcpProbe) {
      co_return std::nullopt;
    }
    co_return co_await _options.tcpProbe(QString::fromStdString(parsed.host), parsed.port);
  } catch (const std::exception& error) {
    diagnostic("probe " + server.id + " failed: " + failureText(error));
    co_return std::nullopt;
  }
}

QCoro::Task<void> ServersState::probeCustom() {
  if (_probingCustom || _customServers.empty()) {
    co_return;
  }
  QPointer<ServersState> self(this);
  _probingCustom = true;
  emit changed();
  const std::vector<VpnServerInfo> servers = _customServers;
  // Started together (tasks run on creation), then collected in order.
  std::vector<QCoro::Task<std::optional<int>>> running;
  running.reserve(servers.size());
  for (const VpnServerInfo& server : servers) {
    running.push_back(probeOne(server));
  }
  std::vector<std::optional<int>> results;
  for (auto& task : running) {
    results.push_back(co_await task);
  }
  if (!self) {
    co_return;
  }
  for (std::size_t i = 0; i < servers.size(); ++i) {
    _customLatency.insert(servers[i].id, results[i]);
  }
  _probingCustom = false;
  emit changed();
}

QCoro::Task<void> ServersState::removeCustom(QString id) {
  QPointer<ServersState> self(this);
  std::vector<CustomKey> remaining;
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
  rebuild();
  const std::optional<QString> selectedId = _selectedId ? _selectedId : _prefs.selectedServerId();
  if (selectedId == id) {
    select(_networkServers.front());
  }
  emit changed();
}

QCoro::Task<void> ServersState::renameCustom(QString id, QString name) {
  QPointer<ServersState> self(this);
  std::vector<CustomKey> renamed = _customKeys;
  for (CustomKey& key : renamed) {
    if (key.id == id) {
      key.name = name;
    }
  }
  co_await _store.write(renamed);
  if (!self) {
    co_return;
  }
  _customKeys = std::move(renamed);
  rebuild();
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
  return ms ? QVariant(*ms) : QVariant();
}

QVariant ServersState::customLatencyValue(const QString& id) const {
  const auto ms = _customLatency.value(id);
  return ms ? QVariant(*ms) : QVariant();
}

QStringList ServersState::customWarningsOf(const QString& id) const {
  return _customWarnings.value(id);
}

}  // namespace zanvi
