#include "TelemetryFrames.h"

#include "Crc32.h"
#include "MessageType.h"
#include "TelemetryPayload.h"

#include <algorithm>

namespace kv {

namespace {

// The header bytes before the CRC, and the CRC itself.
constexpr size_t CRC_OFFSET = MSG_HEADER_SIZE;
constexpr size_t CRC_END = CRC_OFFSET + 4;

PackedMessage packTelemetry(int32_t radio, uint64_t sequence, int payloadSize)
{
    Message message(code(MessageType::TELEMETRY));
    message.setI32("radio", radio);
    message.setString("data", telemetryPayload(sequence, 0, payloadSize));
    return message.pack();
}

void putU64(uint8_t *out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

} // namespace

TelemetryFrames::Frame TelemetryFrames::makeFrame(int32_t radio) const
{
    // Two packets that differ only in the sequence number's lowest byte show
    // where the payload starts.
    Frame frame;
    frame.packet = packTelemetry(radio, 0, _payloadSize);
    const PackedMessage other = packTelemetry(radio, 1, _payloadSize);
    const uint8_t *begin = frame.packet.data.get() + CRC_END;
    const uint8_t *end = frame.packet.data.get() + frame.packet.size;
    frame.payloadOffset = size_t(std::mismatch(begin, end, other.data.get() + CRC_END).first -
                                 frame.packet.data.get());
    return frame;
}

const PackedMessage &TelemetryFrames::next(int32_t radio)
{
    auto found = _frames.find(radio);
    if (found == _frames.end())
        found = _frames.emplace(radio, makeFrame(radio)).first;
    Frame &frame = found->second;
    uint8_t *packet = frame.packet.data.get();
    putU64(packet + frame.payloadOffset, frame.sequence++);
    putU64(packet + frame.payloadOffset + 8, nowNs());
    const uint32_t crc = crc32(packet + CRC_END, frame.packet.size - CRC_END);
    for (int i = 0; i < 4; ++i)
        packet[CRC_OFFSET + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return frame.packet;
}

} // namespace kv
