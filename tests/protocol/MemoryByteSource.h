#pragma once

#include "ByteSource.h"

#include <cstddef>
#include <vector>

namespace kv {

// A ByteSource over bytes in memory. Reads take what has been appended, at most
// maxRead bytes each; once it is drained a read would block, or reports the
// peer's close or a hard error when one has been set.
class MemoryByteSource : public ByteSource
{
public:
    explicit MemoryByteSource(uint32_t maxRead = 1460) : _maxRead(maxRead) {}

    void append(const void *data, size_t length);
    // After the bytes appended so far, reads return 0.
    void close() { _end = End::Closed; }
    // After the bytes appended so far, reads fail without would-block.
    void fail() { _end = End::Failed; }
    size_t available() const { return _bytes.size() - _position; }

    int read(uint32_t count, uint8_t *dest) override;
    bool wouldBlock() const override { return _wouldBlock; }

private:
    enum class End
    {
        Open,
        Closed,
        Failed,
    };

    std::vector<uint8_t> _bytes;
    size_t _position = 0;
    uint32_t _maxRead;
    End _end = End::Open;
    bool _wouldBlock = false;
};

} // namespace kv
