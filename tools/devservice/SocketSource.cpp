/*
 * Reads buffered bytes without waiting: 0 reports a closed socket, -1 together with _wouldBlock an
 * open one with nothing to read.
 */
#include "SocketSource.h"

#include <QTcpSocket>

namespace kv {

int SocketSource::read(uint32_t count, uint8_t *dest)
{
    _wouldBlock = false;
    // Checked before the state, so that bytes that arrived before a disconnect are still
    // delivered.
    if (_socket.bytesAvailable() == 0) {
        if (_socket.state() != QAbstractSocket::ConnectedState)
            return 0;
        _wouldBlock = true;
        return -1;
    }
    const qint64 result = _socket.read(reinterpret_cast<char *>(dest), qint64(count));
    return int(result);
}

} // namespace kv
