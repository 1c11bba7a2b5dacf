#pragma once

#include <cstdint>

namespace kv {

// What the receiver reads from: a TCP socket, or bytes in memory for tests
// and fuzzing.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to count bytes into dest: the count read, 0 when the peer has
    // closed, negative on error.
    virtual int read(uint32_t count, uint8_t *dest) = 0;
    // Whether the last failed read failed only because it would have blocked.
    virtual bool wouldBlock() const = 0;
};

} // namespace kv
