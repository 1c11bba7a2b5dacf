#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Smallest payload: the sequence number and the send time.
constexpr int TELEMETRY_HEADER_SIZE = 16;

// A telemetry packet of size bytes (at least 16): little-endian u64 sequence
// number, little-endian u64 send time in ns since the epoch, zero padding.
std::string telemetryPayload(uint64_t sequence, uint64_t sentNs, int size);

// The current time in ns since the epoch.
uint64_t nowNs();

} // namespace kv
