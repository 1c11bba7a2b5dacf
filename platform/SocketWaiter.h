#pragma once

#include "Socket.h"

namespace kv::platform {

// Waits on one socket and a waker many times in a row, as waitFor() does for
// a socket that is always waited for reading and at times for writing. On
// Linux the two are registered once with epoll, so a wait does not hand
// both descriptors to the kernel again; elsewhere each wait is a select().
// The socket and the waker outlive the waiter; one thread waits.
class SocketWaiter
{
public:
    SocketWaiter(SocketHandle socket, const Waker *waker);
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter &) = delete;
    SocketWaiter &operator=(const SocketWaiter &) = delete;

    // Waits for the socket to become readable, or also writable, within
    // timeoutMs; Woken when the waker is (the socket may be ready as well).
    WaitResult wait(bool writable, int timeoutMs, Readiness &ready);

private:
    SocketHandle _socket;
    const Waker *_waker;
#ifdef __linux__
    bool watch(int operation, bool writable);

    int _epoll = -1;
    bool _watchingWritable = false;
#endif
};

} // namespace kv::platform
