#pragma once

#include "Message.h"
#include "TrafficCounter.h"
#include "ui_RadioTraffic.h"

#include <QDateTime>
#include <QMap>
#include <QWidget>

#include <cstdint>

class QStandardItem;
class QStandardItemModel;
class QSortFilterProxyModel;

namespace kv {

// A byte total as the traffic table shows it: "512.00 bytes", "1.50 KB",
// "4.77 MB"; there is no unit above MB.
QString formatTrafficBytes(uint32_t bytes);

// What the table shows for one radio; the items belong to the model.
struct TrafficRow
{
    uint32_t bytes = 0; // wraps modulo 2^32
    QDateTime lastRx;
    QStandardItem *lastRxItem = nullptr;
    QStandardItem *dataItem = nullptr;
};

// The traffic table: one row per radio with its byte total and the time of
// its last packet.
class RadioTraffic : public QWidget, public Ui::RadioTrafficClass
{
    Q_OBJECT

public:
    explicit RadioTraffic(QWidget *parent = nullptr);

    // Replaces all rows by one per serial, in the given order.
    void setRadios(const Int32List_t &serials);
    // Appends a row showing "0 bytes" and "Never", unless the radio has one.
    void addRadio(int32_t serial);
    // Adds counts taken from the worker; unknown radios get a row first.
    void updateTraffic(const TrafficMap &taken);

private:
    QStandardItemModel *trafficModel;
    QSortFilterProxyModel *trafficProxy;
    QMap<int32_t, TrafficRow> radioRows;
};

} // namespace kv
