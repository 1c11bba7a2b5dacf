#pragma once

#include "Socket.h"

#include <cstdint>

namespace kv::test {

// A loopback port whose connections never complete, like a host behind a
// firewall that drops SYNs: a listener with no room in its accept queue,
// which one connection that is never accepted has taken, so the system
// drops every further handshake. Needs no other address and no privilege.
class SilentHost
{
public:
    SilentHost();
    ~SilentHost();
    SilentHost(const SilentHost &) = delete;
    SilentHost &operator=(const SilentHost &) = delete;

    bool isValid() const { return _filler != platform::NO_SOCKET; }
    uint16_t port() const { return _port; }

private:
    platform::SocketHandle _listener = platform::NO_SOCKET;
    platform::SocketHandle _filler = platform::NO_SOCKET;
    uint16_t _port = 0;
};

} // namespace kv::test
