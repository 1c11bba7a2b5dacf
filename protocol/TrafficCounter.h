#pragma once

#include <QDateTime>
#include <QMap>

#include <cstdint>

namespace kv {

// Telemetry counted for one radio since the last take.
struct TrafficCounter
{
    uint32_t bytes = 0; // wraps modulo 2^32
    // In UTC, so that counting needs no time-zone look-up; invalid until the
    // first packet.
    QDateTime lastRx;
    uint64_t packets = 0;
};

// Serial number -> counter, ordered by serial; implicitly shared.
using TrafficMap = QMap<int32_t, TrafficCounter>;

} // namespace kv
