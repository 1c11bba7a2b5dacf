#pragma once

#include "ByteSource.h"

class QTcpSocket;

namespace kv {

// The bytes a QTcpSocket has buffered, for a MessageReceiver. An empty buffer
// of an open socket is "would block"; a closed socket reads as closed.
class SocketSource : public ByteSource
{
public:
    explicit SocketSource(QTcpSocket &socket) : _socket(socket) {}

    int read(uint32_t count, uint8_t *dest) override;
    bool wouldBlock() const override { return _wouldBlock; }

private:
    QTcpSocket &_socket;
    bool _wouldBlock = false;
};

} // namespace kv
