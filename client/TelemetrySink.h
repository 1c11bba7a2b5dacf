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

// Where one login's telemetry goes. The worker thread makes every call: it
// opens the sink at each join, hands it batches in arrival order, and closes
// it when the run ends, whatever ended it.
class TelemetrySink
{
public:
    virtual ~TelemetrySink() = default;
    virtual void open() = 0;
    // Takes the packets of batch; the batch may be left empty or moved from.
    virtual void takeTelemetry(TelemetryBatch &batch) = 0;
    virtual void close() = 0;
};

} // namespace kv
