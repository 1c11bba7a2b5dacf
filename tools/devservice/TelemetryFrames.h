#pragma once

#include "Message.h"

#include <cstdint>
#include <map>

namespace kv {

// The TELEMETRY packet of each radio, packed once: every next() writes the
// radio's next sequence number and the send time into the payload and
// renews the CRC, which makes a flood cheap to produce.
class TelemetryFrames
{
public:
    explicit TelemetryFrames(int payloadSize) : _payloadSize(payloadSize) {}

    // The radio's next packet, stamped now; valid until the next call for it.
    const PackedMessage &next(int32_t radio);

private:
    struct Frame
    {
        PackedMessage packet;
        size_t payloadOffset = 0;
        uint64_t sequence = 0;
    };

    Frame makeFrame(int32_t radio) const;

    int _payloadSize;
    std::map<int32_t, Frame> _frames;
};

} // namespace kv
