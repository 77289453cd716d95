#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace zanvi {

class ServerListModel;

// The rows of one catalogue section that match the servers screen's search. A new search
// filters the rows already there; nothing is rebuilt.
class ServerSearchFilter : public QSortFilterProxyModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  explicit ServerSearchFilter(ServerListModel* source, QObject* parent = nullptr);

  void setSearch(const QString& search);
  int count() const { return rowCount(); }

 signals:
  void countChanged();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  ServerListModel* _source;
  QString _search;
};

}  // namespace zanvi
