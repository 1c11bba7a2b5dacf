#include "RadioTraffic.h"

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace kv {

QString formatTrafficBytes(uint32_t bytes)
{
    const char *const units[] = {
        QT_TRANSLATE_NOOP("RadioTraffic", "bytes"),
        QT_TRANSLATE_NOOP("RadioTraffic", "KB"),
        QT_TRANSLATE_NOOP("RadioTraffic", "MB"),
    };
    float x = static_cast<float>(bytes);
    int i = 0;
    while (x > 1024 && i < 2) {
        x *= 0.0009765625f;
        ++i;
    }
    return QStringLiteral("%1 %2").arg(QString::number(x, 'f', 2),
                                       QCoreApplication::translate("RadioTraffic", units[i]));
}

RadioTraffic::RadioTraffic(QWidget *parent)
    : QWidget(parent), trafficModel(new QStandardItemModel(0, 3, this)),
      trafficProxy(new QSortFilterProxyModel(this))
{
    setupUi(this);
    trafficModel->setHorizontalHeaderLabels({tr("Radio"), tr("Data"), tr("Last Rx")});
    trafficProxy->setSourceModel(trafficModel);
    _treeView->setModel(trafficProxy);
    _treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _treeView->setSortingEnabled(true);
    _treeView->setAlternatingRowColors(true);
    _treeView->setColumnWidth(0, 80);
    _treeView->setColumnWidth(1, 120);
    _treeView->setColumnWidth(2, 200);
}

void RadioTraffic::setRadios(const Int32List_t &serials)
{
    trafficModel->removeRows(0, trafficModel->rowCount());
    radioRows.clear();
    for (const int32_t serial : serials)
        addRadio(serial);
}

void RadioTraffic::addRadio(int32_t serial)
{
    // One row per radio: a second row would never be updated.
    if (radioRows.contains(serial))
        return;
    auto *radioItem = new QStandardItem;
    radioItem->setData(serial, Qt::EditRole);
    auto *dataItem = new QStandardItem(tr("0 bytes"));
    auto *lastRxItem = new QStandardItem(tr("Never"));
    trafficModel->appendRow({radioItem, dataItem, lastRxItem});
    radioRows.insert(serial, TrafficRow{0, QDateTime(), lastRxItem, dataItem});
}

void RadioTraffic::updateTraffic(const TrafficMap &taken)
{
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        if (!radioRows.contains(it.key()))
            addRadio(it.key());
        if (it->bytes == 0)
            continue;
        TrafficRow &row = radioRows[it.key()];
        row.bytes += it->bytes;
        row.lastRx = it->lastRx;
        row.dataItem->setText(formatTrafficBytes(row.bytes));
        row.lastRxItem->setText(row.lastRx.toLocalTime().toString(Qt::TextDate));
    }
}

} // namespace kv
