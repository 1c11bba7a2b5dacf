#pragma once

#include "TrafficCounter.h"

#include <QHash>
#include <QTreeView>

#include <vector>

class QStandardItem;
class QStandardItemModel;
class QSortFilterProxyModel;

namespace kv {

// The view benchmark's baseline: a traffic table of one QStandardItem per
// cell behind a dynamically sorting proxy, each radio added and updated on
// its own, as a table is most plainly written.
class ItemTrafficView : public QTreeView
{
public:
    explicit ItemTrafficView(QWidget *parent = nullptr);

    void setRadios(const std::vector<int32_t> &serials);
    void updateTraffic(const TrafficMap &taken);

private:
    struct Row
    {
        uint32_t bytes = 0;
        QStandardItem *data = nullptr;
        QStandardItem *lastRx = nullptr;
    };

    void addRadio(int32_t serial);

    QStandardItemModel *_model;
    QSortFilterProxyModel *_proxy;
    QHash<int32_t, Row> _rows;
};

} // namespace kv
