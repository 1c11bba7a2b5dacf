#include "TelemetryIntake.h"

#include "ClientLog.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

namespace kv {

TelemetryIntake::TelemetryIntake(std::function<void(const QString &)> log) : _log(std::move(log)) {}

void TelemetryIntake::setSink(TelemetrySink *sink)
{
    QMutexLocker locker(&_lock);
    _sink = sink;
}

TrafficMap TelemetryIntake::takeTraffic()
{
    QMutexLocker locker(&_lock);
    TrafficMap taken;
    taken.swap(_traffic);
    return taken;
}

void TelemetryIntake::joined(const Int32List_t &serials)
{
    QMutexLocker locker(&_lock);
    _teamSerials = QSet<int32_t>(serials.cbegin(), serials.cend());
    _extraSerials.clear();
    _reportedDroppedSerials.clear();
    _extraLimitLogged = false;
}

void TelemetryIntake::collect(int32_t serial, std::string data)
{
    _batch.push_back({serial, std::move(data)});
    if (_batch.size() >= BATCH_LIMIT)
        handOn();
}

bool TelemetryIntake::admit(int32_t serial, bool &limitReached)
{
    if (_teamSerials.contains(serial) || _extraSerials.contains(serial))
        return true;
    if (_extraSerials.size() < EXTRA_SERIAL_LIMIT) {
        _extraSerials.insert(serial);
        return true;
    }
    if (!_extraLimitLogged) {
        _extraLimitLogged = true;
        limitReached = true;
    }
    if (_reportedDroppedSerials.size() < DROPPED_SERIAL_REPORT_LIMIT &&
        !_reportedDroppedSerials.contains(serial)) {
        _reportedDroppedSerials.insert(serial);
        qCDebug(lcClient) << "Telemetry dropped for radio" << serial;
    }
    return false;
}

void TelemetryIntake::handOn()
{
    if (_batch.empty())
        return;
    TelemetrySink *sink = nullptr;
    bool limitReached = false;
    {
        QMutexLocker locker(&_lock);
        // One clock reading for the batch: its packets arrived together.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto dropped =
            std::remove_if(_batch.begin(), _batch.end(), [&](const TelemetryPacket &packet) {
                return !admit(packet.serial, limitReached);
            });
        _batch.erase(dropped, _batch.end());
        for (const TelemetryPacket &packet : _batch) {
            TrafficCounter &counter = _traffic[packet.serial];
            counter.lastRx = now;
            counter.bytes += static_cast<uint32_t>(packet.data.size());
            ++counter.packets;
        }
        sink = _sink;
    }
    if (limitReached)
        _log(QStringLiteral("Telemetry of more than %1 radios outside the team: "
                            "telemetry of further radios is dropped")
                 .arg(EXTRA_SERIAL_LIMIT));
    if (sink && !_batch.empty())
        sink->takeTelemetry(_batch);
    _batch.clear();
}

} // namespace kv
