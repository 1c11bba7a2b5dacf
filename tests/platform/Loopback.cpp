#include "Loopback.h"

namespace kv::test {

sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint16_t localPort(platform::SocketHandle socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

platform::SocketHandle bindLoopback(int type)
{
    const platform::SocketHandle handle = socket(AF_INET, type, 0);
    if (handle == platform::NO_SOCKET) {
        return handle;
    }
    const sockaddr_in address = loopbackAddress(0);
    if (bind(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        platform::closeSocket(handle);
        return platform::NO_SOCKET;
    }
    return handle;
}

platform::SocketHandle listenLoopback()
{
    const platform::SocketHandle handle = bindLoopback(SOCK_STREAM);
    // The backlog of 4 lets a client's connect complete before accept is called, so a single
    // thread can do one after the other.
    if (handle != platform::NO_SOCKET && listen(handle, 4) != 0) {
        platform::closeSocket(handle);
        return platform::NO_SOCKET;
    }
    return handle;
}

platform::SocketHandle connectLoopback(uint16_t port)
{
    const platform::SocketHandle handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (handle == platform::NO_SOCKET) {
        return handle;
    }
    const sockaddr_in address = loopbackAddress(port);
    if (connect(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        platform::closeSocket(handle);
        return platform::NO_SOCKET;
    }
    return handle;
}

} // namespace kv::test
