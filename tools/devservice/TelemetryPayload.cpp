#include "TelemetryPayload.h"

#include <algorithm>
#include <chrono>

namespace kv {

namespace {

void putU64(std::string &out, size_t offset, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[offset + size_t(i)] = char(uint8_t(value >> (8 * i)));
}

} // namespace

std::string telemetryPayload(uint64_t sequence, uint64_t sentNs, int size)
{
    std::string payload(size_t(std::max(size, TELEMETRY_HEADER_SIZE)), '\0');
    putU64(payload, 0, sequence);
    putU64(payload, 8, sentNs);
    return payload;
}

uint64_t nowNs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace kv
