/*
 * Gathers telemetry packets and counts of open and close calls under one mutex, so that one thread
 * can deliver while another reads. Readers get copies.
 */
#include "TelemetryRecorder.h"

#include <QMutexLocker>
#include <QTest>

namespace kv::test {

void TelemetryRecorder::open()
{
    QMutexLocker locker(&_lock);
    ++_opens;
}

void TelemetryRecorder::close()
{
    QMutexLocker locker(&_lock);
    ++_closes;
}

int TelemetryRecorder::opens() const
{
    QMutexLocker locker(&_lock);
    return _opens;
}

int TelemetryRecorder::closes() const
{
    QMutexLocker locker(&_lock);
    return _closes;
}

void TelemetryRecorder::takeTelemetry(TelemetryBatch &batch)
{
    QMutexLocker locker(&_lock);
    // The packets are moved out one by one; the caller's batch keeps its length but holds
    // moved-from elements.
    for (TelemetryPacket &packet : batch)
        _packets.push_back(std::move(packet));
}

TelemetryBatch TelemetryRecorder::packets() const
{
    QMutexLocker locker(&_lock);
    return _packets;
}

bool TelemetryRecorder::waitFor(size_t count, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            // Locked for each check and not for the whole wait, or takeTelemetry() on another
            // thread would block until the time-out.
            QMutexLocker locker(&_lock);
            return _packets.size() >= count;
        },
        timeoutMs);
}

// The open and close counts stay as they are.
void TelemetryRecorder::clear()
{
    QMutexLocker locker(&_lock);
    _packets.clear();
}

} // namespace kv::test
