#include "TrafficModel.h"

#include "RelayPort.h"
#include "StatusColours.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QLocale>
#include <QStyle>

#include <algorithm>
#include <chrono>

namespace kv {

namespace {

constexpr unsigned bit(int column)
{
    return 1u << unsigned(column);
}

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 secondOf(qint64 milliseconds)
{
    return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
}

// "12 s", "3 min", "2 h".
QString formatAge(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    if (seconds < 60)
        return TrafficModel::tr("%1 s").arg(seconds);
    if (seconds < 3600)
        return TrafficModel::tr("%1 min").arg(seconds / 60);
    return TrafficModel::tr("%1 h").arg(seconds / 3600);
}

} // namespace

QString formatTrafficBytes(uint32_t bytes)
{
    const char *const units[] = {
        QT_TRANSLATE_NOOP("RadioTraffic", "bytes"),
        QT_TRANSLATE_NOOP("RadioTraffic", "KiB"),
        QT_TRANSLATE_NOOP("RadioTraffic", "MiB"),
    };
    const QLocale locale;
    float x = static_cast<float>(bytes);
    int i = 0;
    while (x > 1024 && i < 2) {
        x *= 0.0009765625f;
        ++i;
    }
    // Whole bytes have no fraction.
    const QString number = i == 0 ? locale.toString(bytes) : locale.toString(x, 'f', 2);
    return QStringLiteral("%1 %2").arg(number,
                                       QCoreApplication::translate("RadioTraffic", units[i]));
}

QString formatRate(double packetsPerSecond, double bytesPerSecond)
{
    const QLocale locale;
    return TrafficModel::tr("%1 pkt/s, %2 KiB/s")
        .arg(locale.toString(packetsPerSecond, 'f', 1),
             locale.toString(bytesPerSecond / 1024, 'f', 2));
}

TrafficModel::TrafficModel(QObject *parent)
    : QAbstractTableModel(parent), _clock(steadyMilliseconds), _udpBase(UDP_BASE_PORT)
{
}

void TrafficModel::setClock(Clock clock)
{
    _clock = std::move(clock);
    _nextRatesSecond = -1;
}

void TrafficModel::setUdpBasePort(uint16_t base)
{
    _udpBase = base;
    if (!_rows.empty())
        emit dataChanged(index(0, PortColumn), index(int(_rows.size()) - 1, PortColumn));
}

void TrafficModel::setSilenceThreshold(int milliseconds)
{
    _silenceMs = milliseconds;
}

void TrafficModel::setRadios(const Int32List_t &serials)
{
    std::vector<int32_t> sorted(serials.cbegin(), serials.cend());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    beginResetModel();
    _rows.clear();
    _slotOf.clear();
    _sending.clear();
    _unheard.clear();
    _changed.clear();
    _rows.resize(sorted.size());
    _slotOf.reserve(qsizetype(sorted.size()));
    _slotAt.resize(sorted.size());
    _rowOfSlot.resize(sorted.size());
    const qint64 now = _clock();
    _unheard.reserve(sorted.size());
    for (size_t slot = 0; slot < sorted.size(); ++slot) {
        _rows[slot].serial = sorted[slot];
        _rows[slot].listedMs = now;
        _unheard.push_back(int(slot));
        _slotOf.insert(sorted[slot], int(slot));
        _slotAt[slot] = int(slot);
    }
    // One sort for the whole team; by serial ascending there is nothing to do.
    if (_sortColumn != RadioColumn || _sortOrder != Qt::AscendingOrder)
        std::sort(_slotAt.begin(), _slotAt.end(), [this](int l, int r) { return before(l, r); });
    numberRows(0);
    endResetModel();
}

void TrafficModel::insertRow(int32_t serial)
{
    const int slot = int(_rows.size());
    _rows.push_back(Row{});
    _rows.back().serial = serial;
    _rows.back().listedMs = _clock();
    _slotOf.insert(serial, slot);
    _unheard.push_back(slot);
    const auto place = std::upper_bound(_slotAt.begin(), _slotAt.end(), slot,
                                        [this](int l, int r) { return before(l, r); });
    const int row = int(place - _slotAt.begin());
    beginInsertRows(QModelIndex(), row, row);
    _slotAt.insert(place, slot);
    _rowOfSlot.push_back(0);
    numberRows(size_t(row));
    endInsertRows();
}

void TrafficModel::numberRows(size_t from)
{
    for (size_t row = from; row < _slotAt.size(); ++row)
        _rowOfSlot[size_t(_slotAt[row])] = int(row);
}

void TrafficModel::sort(int column, Qt::SortOrder order)
{
    _sortColumn = column;
    _sortOrder = order;
    reorder();
}

void TrafficModel::resortIfChanged(unsigned sortKeys)
{
    if ((sortKeys & bit(_sortColumn)) != 0)
        reorder();
}

void TrafficModel::reorder()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    _previousSlotAt = _slotAt;
    std::sort(_slotAt.begin(), _slotAt.end(), [this](int l, int r) { return before(l, r); });
    numberRows(0);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(
            this->index(_rowOfSlot[size_t(_previousSlotAt[size_t(index.row())])], index.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TrafficModel::Changes TrafficModel::addTraffic(const TrafficMap &taken)
{
    Changes changes;
    const qint64 now = _clock();
    const qint64 second = secondOf(now);

    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        if (!_slotOf.contains(it.key()))
            insertRow(it.key());
    }

    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        if (it->bytes == 0)
            continue;
        const int slot = _slotOf.value(it.key());
        Row &row = _rows[size_t(slot)];
        if (row.lastDataMs < 0) {
            _sending.push_back(slot);
            row.firstSecond = second;
        }
        row.bytes += it->bytes;
        row.packets += it->packets;
        row.lastRx = it->lastRx;
        row.lastDataMs = now;
        row.window.add(second, uint32_t(it->packets), it->bytes);
        if (row.silent) {
            row.silent = false;
            emit radioHeardAgain(row.serial);
        }
        markChanged(slot);
        changes.sortKeys |= bit(DataColumn) | bit(LastRxColumn) | bit(PacketsColumn);
    }

    if (second >= _nextRatesSecond) {
        _nextRatesSecond = second + 1;
        changes.sortKeys |= takeRates(now);
        changes.ratesTaken = true;
    }
    return changes;
}

unsigned TrafficModel::takeRates(qint64 now)
{
    const qint64 second = secondOf(now);
    unsigned sortKeys = 0;
    _totalByteRate = 0;
    for (const int slot : _sending) {
        Row &row = _rows[size_t(slot)];
        const RateWindow::Totals totals = row.window.before(second);
        // A radio that started sending lately has not filled the window yet.
        const double seconds =
            double(std::clamp<qint64>(second - row.firstSecond, 1, RateWindow::SECONDS));
        const double packetRate = double(totals.packets) / seconds;
        const double byteRate = double(totals.bytes) / seconds;
        if (packetRate != row.packetRate || byteRate != row.byteRate) {
            row.packetRate = packetRate;
            row.byteRate = byteRate;
            sortKeys |= bit(RateColumn);
            markChanged(slot);
        }
        _totalByteRate += byteRate;
        updateQuiet(slot, now);
    }
    // Radios heard since the last pass are the rate pass's now.
    _unheard.erase(std::remove_if(_unheard.begin(), _unheard.end(),
                                  [this](int slot) { return _rows[size_t(slot)].lastDataMs >= 0; }),
                   _unheard.end());
    for (const int slot : _unheard)
        updateQuiet(slot, now);
    return sortKeys;
}

void TrafficModel::updateQuiet(int slot, qint64 now)
{
    Row &row = _rows[size_t(slot)];
    const qint64 quietMs = now - quietSince(row);
    if (!row.silent && quietMs > _silenceMs) {
        row.silent = true;
        emit radioSilent(row.serial, quietMs);
    }
    // The ages shown go on: the last packet's of a radio heard, the silence's.
    if (row.silent || (row.lastDataMs >= 0 && quietMs >= 1000))
        markChanged(slot);
}

qint64 TrafficModel::quietSince(const Row &row)
{
    return row.lastDataMs >= 0 ? row.lastDataMs : row.listedMs;
}

void TrafficModel::markChanged(int slot)
{
    Row &changed = _rows[size_t(slot)];
    if (changed.changedIn == _update)
        return;
    changed.changedIn = _update;
    _changed.push_back(slot);
}

void TrafficModel::publishChanges()
{
    for (int &changed : _changed)
        changed = _rowOfSlot[size_t(changed)];
    std::sort(_changed.begin(), _changed.end());
    size_t first = 0;
    while (first < _changed.size()) {
        size_t last = first;
        while (last + 1 < _changed.size() && _changed[last + 1] == _changed[last] + 1)
            ++last;
        emit dataChanged(index(_changed[first], 0), index(_changed[last], COLUMN_COUNT - 1));
        first = last + 1;
    }
    _changed.clear();
    ++_update;
}

int TrafficModel::rowOf(int32_t serial) const
{
    const int slot = _slotOf.value(serial, -1);
    return slot < 0 ? -1 : _rowOfSlot[size_t(slot)];
}

double TrafficModel::sortKey(const Row &row, int column) const
{
    switch (column) {
    case DataColumn:
        return row.bytes;
    case LastRxColumn:
        return double(row.lastDataMs);
    case PacketsColumn:
        return double(row.packets);
    case RateColumn:
        return row.packetRate;
    case PortColumn: {
        const std::optional<uint16_t> port = relayPortFor(row.serial, _udpBase);
        return port ? *port : -1;
    }
    default:
        return row.serial;
    }
}

bool TrafficModel::before(int leftSlot, int rightSlot) const
{
    const Row *left = &_rows[size_t(leftSlot)];
    const Row *right = &_rows[size_t(rightSlot)];
    if (_sortOrder == Qt::DescendingOrder)
        std::swap(left, right);
    const double leftKey = sortKey(*left, _sortColumn);
    const double rightKey = sortKey(*right, _sortColumn);
    if (leftKey != rightKey)
        return leftKey < rightKey;
    return left->serial < right->serial;
}

int TrafficModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int TrafficModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant TrafficModel::displayText(const Row &row, int column, qint64 now) const
{
    const bool received = row.lastDataMs >= 0;
    switch (column) {
    case RadioColumn:
        // Serial numbers and ports are names, not amounts: no digit grouping.
        return QString::number(row.serial);
    case DataColumn:
        return received ? formatTrafficBytes(row.bytes) : tr("0 bytes");
    case LastRxColumn:
        return received ? tr("%1 ago").arg(formatAge(now - row.lastDataMs)) : tr("Never");
    case PacketsColumn:
        return qulonglong(row.packets);
    case RateColumn:
        if (row.silent)
            return silentText(row, now);
        return received ? formatRate(row.packetRate, row.byteRate) : QVariant();
    case PortColumn: {
        const std::optional<uint16_t> port = relayPortFor(row.serial, _udpBase);
        return port ? QString::number(*port) : tr("none");
    }
    default:
        return QVariant();
    }
}

QString TrafficModel::silentText(const Row &row, qint64 now)
{
    return tr("silent %1").arg(formatAge(now - quietSince(row)));
}

QString TrafficModel::lastRxText(const QDateTime &lastRx) const
{
    // Most rows of one repaint share the second (some locales' short format
    // shows seconds).
    const qint64 second = lastRx.toSecsSinceEpoch();
    if (second != _lastRxSecond) {
        _lastRxSecond = second;
        _lastRxText = QLocale().toString(lastRx.toLocalTime(), QLocale::ShortFormat);
    }
    return _lastRxText;
}

QVariant TrafficModel::toolTip(const Row &row, int column, qint64 now) const
{
    if (column == RadioColumn && row.silent)
        return silentText(row, now);
    if (column == LastRxColumn && row.lastDataMs >= 0)
        return lastRxText(row.lastRx);
    return QVariant();
}

QVariant TrafficModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return QVariant();
    const Row &row = slotAt(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, column, _clock());
    case SortRole:
        return sortKey(row, column);
    case Qt::ToolTipRole:
        return toolTip(row, column, _clock());
    case Qt::DecorationRole:
        if (column == RadioColumn && row.silent)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return QVariant();
    case Qt::ForegroundRole:
        return row.silent ? QVariant(StatusColours::warningText(QApplication::palette()))
                          : QVariant();
    case Qt::TextAlignmentRole:
        return column == LastRxColumn || column == RateColumn
                   ? QVariant()
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case RadioColumn:
        return tr("Radio");
    case DataColumn:
        return tr("Data");
    case LastRxColumn:
        return tr("Last Rx");
    case PacketsColumn:
        return tr("Packets");
    case RateColumn:
        return tr("Rate");
    case PortColumn:
        return tr("UDP port");
    default:
        return QVariant();
    }
}

} // namespace kv
