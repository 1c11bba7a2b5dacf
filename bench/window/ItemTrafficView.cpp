/*
 * Keeps one row of items per radio and shows them through a sorting proxy. setRadios() rebuilds
 * the table, and updateTraffic() adds each batch to running totals, appending a row for an unknown
 * serial. _rows maps a serial to its items, so updates need no search, whatever order the proxy
 * shows.
 */
#include "ItemTrafficView.h"

#include "TrafficModel.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace kv {

ItemTrafficView::ItemTrafficView(QWidget *parent)
    : QTreeView(parent), _model(new QStandardItemModel(0, 3, this)),
      _proxy(new QSortFilterProxyModel(this))
{
    _model->setHorizontalHeaderLabels({"Radio", "Data", "Last Rx"});
    _proxy->setSourceModel(_model);
    setModel(_proxy);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
}

void ItemTrafficView::setRadios(const std::vector<int32_t> &serials)
{
    _model->removeRows(0, _model->rowCount());
    // removeRows() deleted the items these rows point to.
    _rows.clear();
    for (const int32_t serial : serials)
        addRadio(serial);
}

void ItemTrafficView::addRadio(int32_t serial)
{
    auto *radio = new QStandardItem;
    // Stored as a number, so that 9 sorts before 10.
    radio->setData(serial, Qt::EditRole);
    auto *data = new QStandardItem(QStringLiteral("0 bytes"));
    auto *lastRx = new QStandardItem(QStringLiteral("Never"));
    _model->appendRow({radio, data, lastRx});
    _rows.insert(serial, Row{0, data, lastRx});
}

void ItemTrafficView::updateTraffic(const TrafficMap &taken)
{
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        if (!_rows.contains(it.key()))
            addRadio(it.key());
        // Without bytes the radio still has its row, but its texts stay.
        if (it->bytes == 0)
            continue;
        Row &row = _rows[it.key()];
        row.bytes += it->bytes;
        row.data->setText(formatTrafficBytes(row.bytes));
        row.lastRx->setText(it->lastRx.toString(Qt::TextDate));
    }
}

} // namespace kv
