#pragma once

#include "Message.h"
#include "RateWindow.h"
#include "Settings.h"
#include "TrafficCounter.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>

#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

// A byte total as the traffic table shows it, in the locale's number format:
// "512 bytes", "1.50 KiB", "4.77 MiB"; there is no unit above MiB.
QString formatTrafficBytes(uint32_t bytes);
// A radio's rate: "10.0 pkt/s, 0.98 KiB/s".
QString formatRate(double packetsPerSecond, double bytesPerSecond);

// The rows of the traffic table, in the order shown. The model owns the
// counters and the order: each update touches only the radios it names and
// tells the views once, in contiguous ranges of the rows that changed; a new
// radio's row goes straight to its place; the rows are sorted again only when
// asked to and the sort column's values changed.
class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        RadioColumn,
        DataColumn,
        LastRxColumn,
        PacketsColumn,
        RateColumn,
        PortColumn
    };
    static constexpr int COLUMN_COUNT = PortColumn + 1;
    // The number each column sorts by (bytes, packets, milliseconds, ...).
    static constexpr int SortRole = Qt::UserRole + 1;

    // Milliseconds on a steady clock; tests inject their own.
    using Clock = std::function<qint64()>;

    // What one update changed.
    struct Changes
    {
        unsigned sortKeys = 0;   // one bit per column whose sort value changed
        bool ratesTaken = false; // the once-a-second rate and silence pass ran
    };

    explicit TrafficModel(QObject *parent = nullptr);

    void setClock(Clock clock);
    void setUdpBasePort(uint16_t base);
    // A radio that sends nothing for longer, since its last packet or, never
    // heard, since its row was made (the join), is silent.
    void setSilenceThreshold(int milliseconds);

    // Replaces all rows by one per distinct serial.
    void setRadios(const Int32List_t &serials);
    // Adds counts taken from the worker; radios without a row get one in its
    // place. Once a second, also works out rates and silences. Changed values
    // reach the views only with publishChanges().
    Changes addTraffic(const TrafficMap &taken);
    // Sorts again when `sortKeys` (one bit per column) holds the sort column.
    void resortIfChanged(unsigned sortKeys);
    // Emits dataChanged once per contiguous range of rows changed since the
    // last call.
    void publishChanges();

    qint64 now() const { return _clock(); }
    // The row of a radio, or -1.
    int rowOf(int32_t serial) const;
    int32_t serialAt(int row) const { return slotAt(row).serial; }
    // Bytes per second over the last complete seconds, of one row or of all.
    double byteRateAt(int row) const { return slotAt(row).byteRate; }
    double totalByteRate() const { return _totalByteRate; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Once per silence: the radio has been quiet for longer than the
    // threshold, since its last packet or, never heard, since the join.
    void radioSilent(int32_t serial, qint64 silentMs);
    // A silent radio sent again.
    void radioHeardAgain(int32_t serial);

private:
    struct Row
    {
        int32_t serial = 0;
        uint32_t bytes = 0; // wraps modulo 2^32
        uint64_t packets = 0;
        QDateTime lastRx;
        qint64 lastDataMs = -1; // on the model's clock; -1 before the first packet
        qint64 listedMs = 0;    // when the row was made, on the model's clock
        qint64 firstSecond = 0; // the second of the first packet
        RateWindow window;
        double packetRate = 0;
        double byteRate = 0;
        bool silent = false;
        uint64_t changedIn = 0; // the update that last listed this row as changed
    };

    const Row &slotAt(int row) const { return _rows[size_t(_slotAt[size_t(row)])]; }
    void insertRow(int32_t serial);
    void markChanged(int slot);
    unsigned takeRates(qint64 now);
    // Marks a row silent once it has been quiet for longer than the
    // threshold, and lists it as changed while an age it shows goes on.
    void updateQuiet(int slot, qint64 now);
    // Since when the row's radio has been quiet, on the model's clock.
    static qint64 quietSince(const Row &row);
    // Whether one slot's row is shown before another's.
    bool before(int leftSlot, int rightSlot) const;
    void reorder();
    void numberRows(size_t from);
    double sortKey(const Row &row, int column) const;
    QVariant displayText(const Row &row, int column, qint64 now) const;
    QVariant toolTip(const Row &row, int column, qint64 now) const;
    static QString silentText(const Row &row, qint64 now);
    // The local date and time of a packet, in the locale's short format.
    QString lastRxText(const QDateTime &lastRx) const;

    Clock _clock;
    uint16_t _udpBase;
    qint64 _silenceMs = Settings::DEFAULT_SILENCE_THRESHOLD_MS;
    // Rows stay in their slot for the model's life; the order lives apart.
    std::vector<Row> _rows;
    std::vector<int> _slotAt;         // row shown -> slot
    std::vector<int> _rowOfSlot;      // slot -> row shown
    std::vector<int> _previousSlotAt; // the order before a sort, for persistent indexes
    QHash<int32_t, int> _slotOf;
    int _sortColumn = RadioColumn;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
    std::vector<int> _sending; // slots of radios that have sent, for the rate pass
    std::vector<int> _unheard; // slots of radios not heard yet, for the silence pass
    std::vector<int> _changed; // slots changed since the last publishChanges()
    uint64_t _update = 1;
    qint64 _nextRatesSecond = -1;
    double _totalByteRate = 0;
    mutable qint64 _lastRxSecond = -1;
    mutable QString _lastRxText;
};

} // namespace kv
