/*
 * Gathers telemetry packets into a batch, drops those of radios not admitted, counts the rest and
 * passes them to the sink. collect() fills the batch; handOn() empties it, at the limit or when
 * called. _lock guards the tables and the sink pointer, and is released before the sink or the log
 * callback is called.
 */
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
    return _traffic.take();
}

void TelemetryIntake::joined(const Int32List_t &serials)
{
    QMutexLocker locker(&_lock);
    _teamSerials = QSet<int32_t>(serials.cbegin(), serials.cend());
    // Counts not yet taken survive this; only the admission of radios starts over.
    _traffic.closeAll();
    _extraSerials.clear();
    _reportedDroppedSerials.clear();
    _extraLimitLogged = false;
    TelemetrySink *sink = _sink;
    locker.unlock();
    // The sink changes only while the worker thread does not run.
    if (sink) {
        sink->open();
        _sinkOpen = true;
    }
}

void TelemetryIntake::runEnded()
{
    // Must come while _sinkOpen is set, or the last packets would be counted but not delivered.
    handOn();
    QMutexLocker locker(&_lock);
    TelemetrySink *sink = _sinkOpen ? _sink : nullptr;
    locker.unlock();
    if (sink)
        sink->close();
    _sinkOpen = false;
}

void TelemetryIntake::collect(int32_t serial, std::string data)
{
    _batch.push_back({serial, std::move(data)});
    if (_batch.size() >= BATCH_LIMIT)
        handOn();
}

bool TelemetryIntake::countIfAdmitted(const TelemetryPacket &packet, qint64 atMs,
                                      bool &limitReached)
{
    const auto bytes = static_cast<uint32_t>(packet.data.size());
    // A radio with an open slot needs only this lookup; its first packet since a join goes through
    // admit(), which may refuse it.
    if (_traffic.count(packet.serial, bytes, atMs))
        return true;
    if (!admit(packet.serial, limitReached))
        return false;
    _traffic.open(packet.serial);
    return _traffic.count(packet.serial, bytes, atMs);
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
        // Reported once per join; the caller writes the log line after unlocking.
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
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The predicate counts as it filters, which works because std::remove_if calls it exactly
        // once per packet.
        const auto dropped =
            std::remove_if(_batch.begin(), _batch.end(), [&](const TelemetryPacket &packet) {
                return !countIfAdmitted(packet, now, limitReached);
            });
        _batch.erase(dropped, _batch.end());
        if (_sinkOpen)
            sink = _sink;
    }
    if (limitReached)
        _log(QStringLiteral("Telemetry of more than %1 radios outside the team: "
                            "telemetry of further radios is dropped")
                 .arg(EXTRA_SERIAL_LIMIT));
    if (sink && !_batch.empty())
        sink->takeTelemetry(_batch);
    // The sink may have moved packets out, and without an open sink they are still here.
    _batch.clear();
}

} // namespace kv
