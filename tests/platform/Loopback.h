#pragma once

// Loopback helpers for the socket tests: sockets on 127.0.0.1 with ports
// chosen by the system. Plain C++ on top of the socket layer.

#include "Socket.h"

#include <cstdint>

namespace kv::test {

sockaddr_in loopbackAddress(uint16_t port);
// The local port a socket is bound to, 0 on failure.
uint16_t localPort(platform::SocketHandle socket);
// A socket of the given type bound to 127.0.0.1 on a free port.
platform::SocketHandle bindLoopback(int type);
// A TCP socket listening on 127.0.0.1 on a free port.
platform::SocketHandle listenLoopback();
// A blocking TCP connection to 127.0.0.1:port, NO_SOCKET on failure.
platform::SocketHandle connectLoopback(uint16_t port);

} // namespace kv::test
