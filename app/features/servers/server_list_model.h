#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class ServersState;
class VpnService;

// One section of the catalogue as rows for a list view: the user's own keys, the operator's
// network or the demo servers. It follows the catalogue's fine signals, so an import inserts
// its rows at once, and a removal, a rename, a check's answer, a new selection or a new
// connection touches only the rows concerned.
class ServerListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum class Section { custom, network, demo };
  enum Role {
    IdRole = Qt::UserRole + 1,
    CodeRole,
    RealRole,
    LabelRole,     // the catalogue's label
    AudienceRole,  // empty when none
    TagsRole,      // the servers screen's tags: [{text, tone}]
    SelectedRole,
    OnlineRole,
    ShowKeyRole,   // network rows: their key can be shown
    NameRole,      // the shown city name, the key's name for an own key
    HostRole,      // host:port of an own key
    KeyTagsRole,   // the keys screen's tags
    NoAnswerRole,  // an own key's check got no answer
    WarningsRole,  // the parser's warnings of an own key
  };

  ServerListModel(ServersState& servers, VpnService& vpn, Section section,
                  QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(_entries.size()); }
  const VpnServerInfo& entry(int row) const { return _entries[static_cast<std::size_t>(row)]; }

 signals:
  void countChanged();

 private:
  std::vector<VpnServerInfo> currentEntries() const;
  void reset();
  void onInserted(int first, int count);
  void onRemoved(int row);
  void onUpdated(int row);
  void onNetworkChanged();
  // The selected and the connected entry: only the rows they leave and reach change.
  void followSelection();
  void followConnection();
  void touch(const QString& id, const QList<int>& roles);
  int rowOf(const QString& id) const;

  ServersState& _servers;
  VpnService& _vpn;
  Section _section;
  // A copy of the section, changed only between the begin and end of a model change, so the
  // views never see a row count that does not match the rows.
  std::vector<VpnServerInfo> _entries;
  QString _selectedId;
  QString _onlineId;
};

}  // namespace zanvi
