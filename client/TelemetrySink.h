#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// One TELEMETRY packet on its way to a datagram.
struct TelemetryPacket
{
    int32_t serial;   // the radio's serial number
    std::string data; // the packet bytes as the service sent them
};

using TelemetryBatch = std::vector<TelemetryPacket>;

// Where the worker hands its telemetry, a batch at a time, on the worker
// thread, in arrival order.
class TelemetrySink
{
public:
    virtual ~TelemetrySink() = default;
    // Takes the packets of batch; the batch may be left empty or moved from.
    virtual void takeTelemetry(TelemetryBatch &batch) = 0;
};

} // namespace kv
