/*
 * Shows one section of ServersState as list rows, working on its own copy of the entries so that
 * rows appear and vanish only between Qt's begin and end calls. Signals from the state are
 * replayed on that copy, which must stay in step with the source because they name rows by number.
 * The selected and online ids are cached too, so a change repaints just the rows it concerns.
 * Latencies, check results and warnings are not copied: data reads them from the state at each
 * call. The demo section follows no list signals and keeps the rows it was built with.
 */
#include "app/features/servers/server_list_model.h"

#include "app/core/vpn/vpn_service.h"
#include "app/features/servers/server_rows.h"
#include "app/features/servers/servers_state.h"

namespace zanvi {

// currentEntries reads _servers and _section, so both have to be declared before _entries in the
// class: members are initialised in declaration order, whatever the order here.
ServerListModel::ServerListModel(ServersState& servers, VpnService& vpn, Section section,
                                 QObject* parent)
    : QAbstractListModel(parent),
      _servers(servers),
      _vpn(vpn),
      _section(section),
      _entries(currentEntries()),
      _selectedId(servers.selected().id),
      _onlineId(server_rows::onlineId(vpn)) {
  if (_section == Section::custom) {
    connect(&_servers, &ServersState::customReset, this, &ServerListModel::reset);
    connect(&_servers, &ServersState::customInserted, this, &ServerListModel::onInserted);
    connect(&_servers, &ServersState::customRemoved, this, &ServerListModel::onRemoved);
    connect(&_servers, &ServersState::customUpdated, this, &ServerListModel::onUpdated);
  } else if (_section == Section::network) {
    connect(&_servers, &ServersState::networkChanged, this, &ServerListModel::onNetworkChanged);
  }
  // The selection falls back on the first network server, so any of these may move it.
  for (auto signal : {&ServersState::selectedChanged, &ServersState::customReset,
                      &ServersState::networkChanged}) {
    // Connected after the row handlers on purpose of order: Qt calls direct slots in the order of
    // connection, so the rows are already up to date when followSelection looks for the newly
    // selected one.
    connect(&_servers, signal, this, &ServerListModel::followSelection);
  }
  // This signal carries arguments, so its pointer type differs from the three above and cannot
  // join their list.
  connect(&_servers, &ServersState::customInserted, this, &ServerListModel::followSelection);
  connect(&_vpn, &VpnService::changed, this, &ServerListModel::followConnection);
}

std::vector<VpnServerInfo> ServerListModel::currentEntries() const {
  switch (_section) {
    case Section::custom:
      return _servers.customServers();
    case Section::network:
      return _servers.networkServers();
    case Section::demo:
      return ServersState::demoServers();
  }
  return {};
}

int ServerListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row, and rows have no children.
  return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> ServerListModel::roleNames() const {
  return {
      {IdRole, "serverId"},       {CodeRole, "code"},         {RealRole, "real"},
      {LabelRole, "label"},       {AudienceRole, "audience"}, {TagsRole, "tags"},
      {SelectedRole, "selected"}, {OnlineRole, "online"},     {ShowKeyRole, "showKey"},
      {NameRole, "name"},         {HostRole, "host"},         {KeyTagsRole, "keyTags"},
      {NoAnswerRole, "noAnswer"}, {WarningsRole, "warnings"},
  };
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) {
    return {};
  }
  const VpnServerInfo& server = entry(index.row());
  // Without the check for an empty id, an entry with an empty id would count as online while
  // nothing is connected.
  const bool online = !_onlineId.isEmpty() && server.id == _onlineId;
  // The two optional layers tell three cases apart: the outer one is empty when the key has not
  // been checked, the inner one when it was checked and did not answer. NoAnswerRole is true in
  // the second case only, so an unchecked key is not shown as failing.
  const auto probed = [&]() -> std::optional<std::optional<int>> {
    const auto it = _servers.customLatency().constFind(server.id);
    return it == _servers.customLatency().cend() ? std::nullopt
                                                 : std::optional<std::optional<int>>(*it);
  };
  switch (role) {
    case IdRole:
      return server.id;
    case CodeRole:
      return server.countryCode;
    case RealRole:
      return server.real;
    case LabelRole:
      return server.label();
    case AudienceRole:
      return server.audienceLabel();
    case TagsRole:
      return server_rows::catalogueTags(
          server, online,
          _section == Section::network ? _servers.latencyOf(server.id) : std::nullopt);
    case SelectedRole:
      return server.id == _selectedId;
    case OnlineRole:
      return online;
    case ShowKeyRole:
      return _section == Section::network;
    case NameRole:
      return server.cityName();
    case HostRole:
      return server.customHost();
    case KeyTagsRole:
      return server_rows::keyTags(server, online, probed());
    case NoAnswerRole: {
      const auto answer = probed();
      return answer && !answer->has_value();
    }
    case WarningsRole:
      return _servers.customWarnings().value(server.id);
    default:
      return {};
  }
}

void ServerListModel::reset() {
  beginResetModel();
  _entries = currentEntries();
  endResetModel();
  emit countChanged();
}

void ServerListModel::onInserted(int first, int count) {
  const auto& source = _servers.customServers();
  // Qt takes the last row inclusively: first 2 and count 3 announce rows 2 to 4. The state must
  // already hold the new entries at these positions, since they are copied from there.
  beginInsertRows({}, first, first + count - 1);
  _entries.insert(_entries.begin() + first, source.begin() + first, source.begin() + first + count);
  endInsertRows();
  emit countChanged();
}

void ServerListModel::onRemoved(int row) {
  beginRemoveRows({}, row, row);
  _entries.erase(_entries.begin() + row);
  endRemoveRows();
  emit countChanged();
}

void ServerListModel::onUpdated(int row) {
  VpnServerInfo& entry = _entries[static_cast<std::size_t>(row)];
  const VpnServerInfo& now = _servers.customServers()[static_cast<std::size_t>(row)];
  const QModelIndex at = index(row);
  if (entry == now) {
    // The entry is the same, so its check answered: only what the answer shows changes, and
    // a row in sight rebinds those alone (a check of all keys answers row after row).
    emit dataChanged(at, at, {KeyTagsRole, NoAnswerRole});
    return;
  }
  entry = now;
  emit dataChanged(at, at);
}

void ServerListModel::onNetworkChanged() {
  const std::vector<VpnServerInfo>& now = _servers.networkServers();
  // With both end iterators given, std::equal compares the lengths as well, so an added or missing
  // server leads to a reset, and so does a new order of the same ids.
  const bool sameIds = std::equal(now.begin(), now.end(), _entries.begin(), _entries.end(),
                                  [](const auto& a, const auto& b) { return a.id == b.id; });
  if (!sameIds) {
    reset();
    return;
  }
  // The same servers: a few rows whose latency or details may have changed.
  _entries = now;
  // An empty list has no first or last row to name in dataChanged.
  if (!_entries.empty()) {
    emit dataChanged(index(0), index(count() - 1));
  }
}

int ServerListModel::rowOf(const QString& id) const {
  for (std::size_t row = 0; row < _entries.size(); ++row) {
    if (_entries[row].id == id) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

// An id that is empty or belongs to another section is an ordinary case, since models of different
// sections follow the same selection and connection; nothing is emitted then.
void ServerListModel::touch(const QString& id, const QList<int>& roles) {
  if (const int row = id.isEmpty() ? -1 : rowOf(id); row >= 0) {
    emit dataChanged(index(row), index(row), roles);
  }
}

void ServerListModel::followSelection() {
  const QString now = _servers.selected().id;
  if (now == _selectedId) {
    return;
  }
  // The new id is stored before the signals go out, because a view may call data while handling
  // dataChanged, and data compares with _selectedId.
  const QString before = std::exchange(_selectedId, now);
  touch(before, {SelectedRole});
  touch(now, {SelectedRole});
}

void ServerListModel::followConnection() {
  // The service notifies every second while connected; only a new connection changes rows.
  const QString now = server_rows::onlineId(_vpn);
  if (now == _onlineId) {
    return;
  }
  const QString before = std::exchange(_onlineId, now);
  // Both tag roles are built from the online flag, so they have to be announced along with
  // OnlineRole or the tags would stay as they were.
  touch(before, {OnlineRole, TagsRole, KeyTagsRole});
  touch(now, {OnlineRole, TagsRole, KeyTagsRole});
}

}  // namespace zanvi
