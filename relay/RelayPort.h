#pragma once

#include <cstdint>
#include <optional>

namespace kv {

// The telemetry server listens on base + serial; the sender sends from base.
constexpr uint16_t UDP_BASE_PORT = 13000;

// The UDP port of a radio, or none when base + serial cannot be a port of
// its own: serials below 1 (serial 0 would be the source port) and sums above
// 65535. The sender and the server configuration both leave such radios out.
std::optional<uint16_t> relayPortFor(int32_t serial, uint16_t base = UDP_BASE_PORT);

// The one debug line for a radio that relayPortFor() rejects.
void reportNoRelayPort(int32_t serial, uint16_t base);

} // namespace kv
