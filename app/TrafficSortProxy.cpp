#include "TrafficSortProxy.h"

#include "TrafficModel.h"

namespace kv {

TrafficSortProxy::TrafficSortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(false);
    setSortRole(TrafficModel::SortRole);
}

void TrafficSortProxy::setSourceModel(QAbstractItemModel *model)
{
    _traffic = qobject_cast<const TrafficModel *>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

void TrafficSortProxy::resortIfChanged(unsigned changedColumns, bool rowsAdded)
{
    const int column = sortColumn();
    if (column < 0)
        return;
    if (rowsAdded || (changedColumns & (1u << unsigned(column))) != 0)
        sort(column, sortOrder());
}

bool TrafficSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (_traffic)
        return _traffic->lessThan(left.row(), right.row(), left.column());
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace kv
