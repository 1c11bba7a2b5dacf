/*
 * Waits repeatedly on one socket, for reading and, when asked, for writing, with an optional waker
 * to end the wait. On Linux an epoll instance keeps both registered between waits, so the
 * registration is changed only when the wish to write does; _watchingWritable remembers what it
 * holds. When epoll cannot be set up, _epoll is negative and waits go through waitFor(), as on
 * other systems.
 */
#include "SocketWaiter.h"

#ifdef __linux__
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>
#endif

namespace kv::platform {

#ifdef __linux__

SocketWaiter::SocketWaiter(SocketHandle socket, const Waker *waker) : _socket(socket), _waker(waker)
{
    _epoll = epoll_create1(EPOLL_CLOEXEC);
    if (_epoll < 0)
        return;
    epoll_event wake{};
    wake.events = EPOLLIN;
    // A waker without a socket makes its epoll_ctl() fail, which leads to the fallback too;
    // select() then simply leaves it out.
    wake.data.fd = waker ? waker->handle() : NO_SOCKET;
    // Without epoll every wait falls back to select().
    if (!watch(EPOLL_CTL_ADD, false) ||
        (waker && epoll_ctl(_epoll, EPOLL_CTL_ADD, wake.data.fd, &wake) != 0)) {
        ::close(_epoll);
        _epoll = -1;
    }
}

SocketWaiter::~SocketWaiter()
{
    if (_epoll >= 0)
        ::close(_epoll);
}

bool SocketWaiter::watch(int operation, bool writable)
{
    epoll_event event{};
    event.events = EPOLLIN | (writable ? EPOLLOUT : 0u);
    event.data.fd = _socket;
    if (epoll_ctl(_epoll, operation, _socket, &event) != 0)
        return false;
    // Set only after success, so a failed change is tried again by the next wait.
    _watchingWritable = writable;
    return true;
}

WaitResult SocketWaiter::wait(bool writable, int timeoutMs, Readiness &ready)
{
    if (_epoll < 0)
        return waitFor(_socket, Readiness{true, writable}, timeoutMs, _waker, ready);
    ready = Readiness{};
    if (writable != _watchingWritable && !watch(EPOLL_CTL_MOD, writable))
        return WaitResult::Failed;
    // Room for the two registered descriptors, the socket and the waker.
    epoll_event events[2];
    const int count = epoll_wait(_epoll, events, 2, timeoutMs);
    if (count < 0)
        // A signal cut the wait short: nothing became ready.
        return errno == EINTR ? WaitResult::TimedOut : WaitResult::Failed;
    bool woken = false;
    for (int i = 0; i < count; ++i) {
        if (events[i].data.fd != _socket) {
            woken = true;
            continue;
        }
        // As with select(), an error or a hang-up makes the socket readable
        // (and writable when asked), so that the next call tells which.
        const uint32_t got = events[i].events;
        ready.readable = (got & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0;
        ready.writable = writable && (got & (EPOLLOUT | EPOLLERR | EPOLLHUP)) != 0;
    }
    // Checked after the loop, so ready is filled in whichever event came first.
    if (woken)
        return WaitResult::Woken;
    return count == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

#else

SocketWaiter::SocketWaiter(SocketHandle socket, const Waker *waker) : _socket(socket), _waker(waker)
{
}

SocketWaiter::~SocketWaiter() = default;

WaitResult SocketWaiter::wait(bool writable, int timeoutMs, Readiness &ready)
{
    return waitFor(_socket, Readiness{true, writable}, timeoutMs, _waker, ready);
}

#endif

} // namespace kv::platform
