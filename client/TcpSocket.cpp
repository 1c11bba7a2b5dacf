#include "TcpSocket.h"

#include "ClientLog.h"

#include <algorithm>
#include <utility>

namespace kv {

TcpSocket::TcpSocket(std::string host, uint16_t port) : _port(port), _host(std::move(host)) {}

TcpSocket::~TcpSocket()
{
    close();
}

bool TcpSocket::connect()
{
    _errorText.clear();
    close();

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *addresses = nullptr;
    if (getaddrinfo(_host.c_str(), std::to_string(_port).c_str(), &hints, &addresses) != 0) {
        _errorText = "Failed to resolve: " + _host;
        return false;
    }

    for (const addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
        const platform::SocketHandle handle =
            socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (handle == platform::NO_SOCKET) {
            _errorText = "Socket protocol error";
            freeaddrinfo(addresses);
            return false;
        }
        if (::connect(handle, address->ai_addr, static_cast<socklen_t>(address->ai_addrlen)) == 0) {
            _handle = handle;
            break;
        }
        platform::closeSocket(handle);
    }
    freeaddrinfo(addresses);

    if (_handle == platform::NO_SOCKET) {
        _errorText = "Failed to connect to server";
        return false;
    }
    return true;
}

void TcpSocket::setNonBlocking()
{
    platform::setNonBlocking(_handle);
}

int TcpSocket::read(uint32_t count, uint8_t *dest)
{
    _wouldBlock = false;
    if (count == 0) {
        // recv() of nothing returns 0, which must not pass for a closed peer.
        return 0;
    }
    const uint32_t request =
        static_cast<int32_t>(count) < 0 ? READ_CHUNK : std::min(count, READ_CHUNK);
    const int result = static_cast<int>(platform::recvOnce(_handle, dest, request));
    if (result < 0) {
        _wouldBlock = platform::lastErrorWouldBlock();
    } else if (result == 0) {
        close();
    }
    return result;
}

int TcpSocket::write(const uint8_t *data, uint32_t length)
{
    _wouldBlock = false;
    const int result = static_cast<int>(platform::sendOnce(_handle, data, length));
    if (result < 0) {
        _wouldBlock = platform::lastErrorWouldBlock();
    }
    return result;
}

void TcpSocket::close()
{
    if (_handle == platform::NO_SOCKET) {
        return;
    }
    qCDebug(lcClient) << "Closing socket:" << _handle;
    platform::closeSocket(_handle);
    _handle = platform::NO_SOCKET;
}

} // namespace kv
