#pragma once

#include "Records.h"
#include "TelemetrySink.h"
#include "TrafficCounter.h"
#include "TrafficTable.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// The worker's telemetry on its way out: which radios' telemetry is taken,
// the packets collected between hand-overs, the traffic counters and the
// login's sink the packets go to. Collected on the worker thread, which
// opens the sink at a join and closes it at the run's end; the counters are
// taken from any thread.
class TelemetryIntake
{
public:
    // The most packets collected before they are handed on.
    static constexpr size_t BATCH_LIMIT = 256;
    // Radios outside the joined team's list whose telemetry is taken per
    // join; telemetry of further radios is dropped.
    static constexpr int EXTRA_SERIAL_LIMIT = 1024;
    // Dropped radios named in a debug line, at most.
    static constexpr int DROPPED_SERIAL_REPORT_LIMIT = 64;

    // log writes a line to the worker's log file.
    explicit TelemetryIntake(std::function<void(const QString &)> log);

    // Where the login's telemetry goes, set while the worker thread does not
    // run and kept until the next login; without one telemetry is only
    // counted.
    void setSink(TelemetrySink *sink);
    // The counters since the last take.
    TrafficMap takeTraffic();

    // The worker thread. A join: the team's radios, the count of radios
    // outside it starts again, and the sink is opened.
    void joined(const Int32List_t &serials);
    // The run's end: what is collected is handed on and the sink closed.
    void runEnded();
    // Collects one packet; a full batch is handed on at once.
    void collect(int32_t serial, std::string data);
    // Counts the collected packets and hands them to the sink.
    void handOn();

private:
    // Counts the packet if telemetry of its radio is taken, opening the
    // radio's slot at its first packet since a join; the caller holds _lock.
    bool countIfAdmitted(const TelemetryPacket &packet, qint64 atMs, bool &limitReached);
    // Whether telemetry of a radio without an open slot is taken; the caller
    // holds _lock.
    bool admit(int32_t serial, bool &limitReached);

    std::function<void(const QString &)> _log;
    mutable QMutex _lock;
    TrafficTable _traffic;
    QSet<int32_t> _teamSerials;
    QSet<int32_t> _extraSerials;
    QSet<int32_t> _reportedDroppedSerials;
    bool _extraLimitLogged = false;
    TelemetrySink *_sink = nullptr;
    // The worker thread's own.
    TelemetryBatch _batch;
    bool _sinkOpen = false;
};

} // namespace kv
