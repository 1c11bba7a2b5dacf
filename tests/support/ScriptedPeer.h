#pragma once

#include "Message.h"
#include "Socket.h"
#include "WirePacket.h"

#include <QByteArray>

#include <cstdint>

namespace kv::test {

// A TCP socket bound to a free loopback port; the port is written to port.
platform::SocketHandle bindFreePort(uint16_t &port);

// The far end of a client connection, driven step by step from a test: a
// loopback TCP server on a free port that sends raw bytes or packed
// messages and decodes what the client sends. It reads only when asked, so
// a test that stops asking creates back-pressure. Blocking calls, each with
// a time-out; used from one thread.
class ScriptedPeer
{
public:
    enum class Read
    {
        Packet,   // one well-formed packet
        TimedOut, // no whole packet within the time-out
        Closed,   // the client closed; whatever came before was read
        Corrupt,  // the next bytes are not a well-formed packet
    };

    ScriptedPeer();
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    bool isListening() const { return _listener != platform::NO_SOCKET; }
    uint16_t port() const { return _port; }
    // A loopback port where nothing listens: connecting there is refused.
    static uint16_t refusingPort();

    // Receive buffer of the connections accepted from now on.
    void setReceiveBufferSize(int bytes);
    // Waits for the client's next connection and makes it the current one.
    bool accept(int timeoutMs = 5000);
    bool isConnected() const { return _connection != platform::NO_SOCKET; }

    bool sendRaw(const QByteArray &bytes);
    bool send(const Message &message);
    static QByteArray pack(const Message &message);

    Read receive(WirePacket &packet, int timeoutMs = 5000);
    // Bytes received but not yet taken as packets.
    QByteArray pending() const { return _buffer; }
    QString lastProblem() const { return _problem; }
    // Reads until the client closes; false on time-out.
    bool waitForClose(int timeoutMs = 5000);

    // Closes the current connection, after all sent bytes; with reset, at
    // once with a reset, so the client's next write fails.
    void close(bool reset = false);

private:
    // Reads once if readable within the time-out; false when nothing came.
    bool fill(int timeoutMs);

    platform::SocketHandle _listener = platform::NO_SOCKET;
    platform::SocketHandle _connection = platform::NO_SOCKET;
    uint16_t _port = 0;
    int _receiveBuffer = 0;
    bool _peerClosed = false;
    QByteArray _buffer;
    QString _problem;
};

} // namespace kv::test
