#pragma once

#include <QSortFilterProxyModel>

namespace kv {

class TrafficModel;

// Sorts the traffic table on demand only: a changed value never re-sorts by
// itself, and rows added to the model wait at the end for the next sort, so
// the owner sorts at most once per update, and only when the sort column's
// values changed.
class TrafficSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TrafficSortProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    // Sorts again by the current column, when `changedColumns` (one bit per
    // column) holds it or rows were added.
    void resortIfChanged(unsigned changedColumns, bool rowsAdded);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    const TrafficModel *_traffic = nullptr;
};

} // namespace kv
