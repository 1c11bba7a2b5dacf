#include "ScriptedPeer.h"

#include <QDeadlineTimer>
#include <QtEndian>

#include <cstring>

namespace kv::test {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int remaining(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

platform::SocketHandle bindFreePort(uint16_t &port)
{
    const platform::SocketHandle handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (handle == platform::NO_SOCKET)
        return handle;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        platform::closeSocket(handle);
        return platform::NO_SOCKET;
    }
    port = ntohs(address.sin_port);
    return handle;
}

ScriptedPeer::ScriptedPeer()
{
    _listener = bindFreePort(_port);
    if (_listener != platform::NO_SOCKET && listen(_listener, 4) != 0) {
        platform::closeSocket(_listener);
        _listener = platform::NO_SOCKET;
    }
}

ScriptedPeer::~ScriptedPeer()
{
    close();
    if (_listener != platform::NO_SOCKET)
        platform::closeSocket(_listener);
}

uint16_t ScriptedPeer::refusingPort()
{
    uint16_t port = 0;
    const platform::SocketHandle handle = bindFreePort(port);
    if (handle != platform::NO_SOCKET)
        platform::closeSocket(handle);
    return port;
}

void ScriptedPeer::setReceiveBufferSize(int bytes)
{
    _receiveBuffer = bytes;
    // Set on the listener so that accepted sockets start with a small window.
    setsockopt(_listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bytes),
               sizeof bytes);
}

bool ScriptedPeer::accept(int timeoutMs)
{
    close();
    if (!isListening() ||
        platform::waitReadable(_listener, timeoutMs) != platform::WaitResult::Ready)
        return false;
    _connection = ::accept(_listener, nullptr, nullptr);
    if (_connection != platform::NO_SOCKET && _receiveBuffer > 0)
        setsockopt(_connection, SOL_SOCKET, SO_RCVBUF,
                   reinterpret_cast<const char *>(&_receiveBuffer), sizeof _receiveBuffer);
    return isConnected();
}

bool ScriptedPeer::sendRaw(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (isConnected() && sent < bytes.size()) {
        const long result = platform::sendOnce(_connection, bytes.constData() + sent,
                                               static_cast<size_t>(bytes.size() - sent));
        if (result <= 0)
            return false;
        sent += result;
    }
    return sent == bytes.size();
}

QByteArray ScriptedPeer::pack(const Message &message)
{
    const PackedMessage packed = message.pack();
    return QByteArray(reinterpret_cast<const char *>(packed.data.get()),
                      static_cast<qsizetype>(packed.size));
}

bool ScriptedPeer::send(const Message &message)
{
    return sendRaw(pack(message));
}

bool ScriptedPeer::fill(int timeoutMs)
{
    if (!isConnected() || _peerClosed ||
        platform::waitReadable(_connection, timeoutMs) != platform::WaitResult::Ready)
        return false;
    char chunk[65536];
    const long result = platform::recvOnce(_connection, chunk, sizeof chunk);
    if (result <= 0) {
        _peerClosed = true;
        return false;
    }
    _buffer.append(chunk, result);
    return true;
}

ScriptedPeer::Read ScriptedPeer::receive(WirePacket &packet, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (_buffer.size() >= static_cast<qsizetype>(MSG_HEADER_SIZE)) {
            if (std::memcmp(_buffer.constData(), MSG_HEADER_ID, sizeof MSG_HEADER_ID) != 0) {
                _problem = QStringLiteral("bad magic");
                return Read::Corrupt;
            }
            const uint32_t length = qFromBigEndian<uint32_t>(_buffer.constData() + 8);
            if (length < MSG_MIN_SIZE || length > MSG_MAX_SIZE) {
                _problem = QStringLiteral("bad length %1").arg(length);
                return Read::Corrupt;
            }
            if (_buffer.size() >= static_cast<qsizetype>(length)) {
                std::optional<WirePacket> parsed =
                    WirePacket::parse(_buffer.left(length), &_problem);
                if (!parsed)
                    return Read::Corrupt;
                _buffer.remove(0, length);
                packet = std::move(*parsed);
                return Read::Packet;
            }
        }
        if (_peerClosed)
            return Read::Closed;
        if (!fill(remaining(deadline)))
            return _peerClosed ? Read::Closed : Read::TimedOut;
    }
}

bool ScriptedPeer::waitForClose(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!_peerClosed && !deadline.hasExpired())
        fill(remaining(deadline));
    return _peerClosed;
}

void ScriptedPeer::close(bool reset)
{
    if (!isConnected())
        return;
    if (reset) {
        const linger abort{1, 0};
        setsockopt(_connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort),
                   sizeof abort);
    }
    platform::closeSocket(_connection);
    _connection = platform::NO_SOCKET;
    _peerClosed = false;
    _buffer.clear();
}

} // namespace kv::test
