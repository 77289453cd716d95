/*
 * Narrows one ServerListModel to the rows whose entry matches the search text, and reports a
 * changed count whenever rows come, go or are rearranged.
 */
#include "app/features/servers/server_search_filter.h"

#include "app/features/servers/server_list_model.h"
#include "app/features/servers/server_rows.h"

namespace zanvi {

ServerSearchFilter::ServerSearchFilter(ServerListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), _source(source) {
  setSourceModel(source);
  // These are the proxy's own signals, so the count is announced after filtering, not when the
  // source changes.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(this, signal, this, &ServerSearchFilter::countChanged);
  }
  connect(this, &QAbstractItemModel::modelReset, this, &ServerSearchFilter::countChanged);
  connect(this, &QAbstractItemModel::layoutChanged, this, &ServerSearchFilter::countChanged);
}

void ServerSearchFilter::setSearch(const QString& search) {
  const QString needle = search.trimmed().toLower();
  // Compared after trimming and lower-casing: going from "ams" to "Ams " filters nothing again.
  if (needle == _search) {
    return;
  }
  _search = needle;
  invalidateFilter();
  emit countChanged();
}

bool ServerSearchFilter::filterAcceptsRow(int sourceRow,
                                          const QModelIndex& /*sourceParent*/) const {
  return server_rows::matches(_source->entry(sourceRow), _search);
}

}  // namespace zanvi
