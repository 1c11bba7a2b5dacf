/*
 * Listens on a free loopback port with the smallest backlog and connects one socket of its own to
 * it, then holds both until destruction. The filler handle doubles as the sign of success: it
 * stays or becomes NO_SOCKET when a step of the constructor fails, and isValid() reads just that.
 */
#include "SilentHost.h"

#include "ScriptedPeer.h"

namespace kv::test {

SilentHost::SilentHost()
{
    _listener = bindFreePort(_port);
    // The destructor still closes a listener that was bound but could not listen.
    if (_listener == platform::NO_SOCKET || listen(_listener, 0) != 0)
        return;
    _filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(_port);
    // The filler's handshake completes into the queue and stays there.
    if (_filler != platform::NO_SOCKET &&
        (connect(_filler, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
         platform::waitWritable(_filler, 5000) != platform::WaitResult::Ready)) {
        // Without a completed filler the queue still has room, so the host must count as invalid.
        platform::closeSocket(_filler);
        _filler = platform::NO_SOCKET;
    }
}

SilentHost::~SilentHost()
{
    if (_filler != platform::NO_SOCKET)
        platform::closeSocket(_filler);
    if (_listener != platform::NO_SOCKET)
        platform::closeSocket(_listener);
}

} // namespace kv::test
