#pragma once

#include "ByteSource.h"
#include "ConnectionCause.h"
#include "Socket.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace kv {

// The service connection's TCP client socket: resolve, connect, then
// non-blocking bounded reads and single-shot writes. Resolving and connecting
// share one deadline and end early when a given waker is woken; a host name
// is resolved on a thread of its own, so that a stuck resolver holds nothing
// up (a numeric address is taken at once).
class TcpSocket : public ByteSource
{
public:
    // One read call asks for at most this many bytes.
    static constexpr uint32_t READ_CHUNK = 64 * 1024;

    TcpSocket(std::string host, uint16_t port);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;

    static constexpr int CONNECT_TIMEOUT_MS = 10000;

    // Resolves and connects, walking the address list within timeoutMs in
    // all; on false errorText() and cause() say why, and interrupted() whether the
    // waker ended it. The socket is left in blocking mode.
    bool connect(int timeoutMs = CONNECT_TIMEOUT_MS, const platform::Waker *waker = nullptr);
    bool interrupted() const { return _interrupted; }
    void setNonBlocking();
    int read(uint32_t count, uint8_t *dest) override;
    // One send of the whole buffer: the count sent or a negative value.
    int write(const uint8_t *data, uint32_t length);
    bool wouldBlock() const override { return _wouldBlock; }
    const std::string &errorText() const { return _errorText; }
    ConnectionCause cause() const { return _cause; }
    void close();

    platform::SocketHandle handle() const { return _handle; }
    bool isOpen() const { return _handle != platform::NO_SOCKET; }

private:
    platform::SocketHandle _handle = platform::NO_SOCKET;
    uint16_t _port;
    std::string _host;
    std::string _errorText;
    ConnectionCause _cause = ConnectionCause::SocketFailed;
    bool _interrupted = false;
    // Written by the reading and the writing thread alike.
    std::atomic<bool> _wouldBlock{false};
};

} // namespace kv
