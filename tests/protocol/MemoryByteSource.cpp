/*
 * Queues appended bytes and hands them out in capped pieces, then reports would-block, a close or
 * an error.
 */
#include "MemoryByteSource.h"

#include <algorithm>
#include <cstring>

namespace kv {

void MemoryByteSource::append(const void *data, size_t length)
{
    if (_position == _bytes.size()) {
        _bytes.clear();
        _position = 0;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    _bytes.insert(_bytes.end(), bytes, bytes + length);
}

int MemoryByteSource::read(uint32_t count, uint8_t *dest)
{
    const size_t length = std::min({size_t(count), size_t(_maxRead), available()});
    _wouldBlock = false;
    if (length == 0) {
        if (_end == End::Closed)
            return 0;
        // Only an open end counts as would-block; a hard error is the same -1 with the flag left
        // false.
        _wouldBlock = _end == End::Open;
        return -1;
    }
    std::memcpy(dest, _bytes.data() + _position, length);
    _position += length;
    return int(length);
}

} // namespace kv
