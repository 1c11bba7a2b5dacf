/*
 * Reads the socket and copies its would-block state within one hold of the lock.
 */
#include "LockedByteSource.h"

#include "TcpSocket.h"

#include <QMutexLocker>

namespace kv {

int LockedByteSource::read(uint32_t count, uint8_t *dest)
{
    QMutexLocker locker(&_lock);
    const int result = _socket.read(count, dest);
    _wouldBlock = _socket.wouldBlock();
    return result;
}

} // namespace kv
