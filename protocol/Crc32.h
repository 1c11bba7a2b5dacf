#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// CRC-32 of IEEE 802.3 / zlib, as a number.
uint32_t crc32(const uint8_t *data, size_t length);

} // namespace kv
