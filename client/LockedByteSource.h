#pragma once

#include "ByteSource.h"

#include <QMutex>

namespace kv {

class TcpSocket;

// Reads from a socket under a lock shared with its writers, so that a read
// that closes the socket on the peer's shutdown never overlaps a write.
class LockedByteSource : public ByteSource
{
public:
    LockedByteSource(QMutex &lock, TcpSocket &socket) : _lock(lock), _socket(socket) {}

    int read(uint32_t count, uint8_t *dest) override;
    bool wouldBlock() const override { return _wouldBlock; }

private:
    QMutex &_lock;
    TcpSocket &_socket;
    bool _wouldBlock = false;
};

} // namespace kv
