#include "Socket.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kv::platform {

#ifdef _WIN32

bool startup()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void cleanup()
{
    WSACleanup();
}

int closeSocket(SocketHandle socket)
{
    return closesocket(socket);
}

int shutdownBoth(SocketHandle socket)
{
    return shutdown(socket, SD_BOTH);
}

int lastError()
{
    return WSAGetLastError();
}

bool lastErrorWouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

bool setNonBlocking(SocketHandle socket)
{
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

long sendOnce(SocketHandle socket, const void *data, size_t length)
{
    return send(socket, static_cast<const char *>(data), static_cast<int>(length), 0);
}

long recvOnce(SocketHandle socket, void *data, size_t length)
{
    return recv(socket, static_cast<char *>(data), static_cast<int>(length), 0);
}

long sendDatagram(SocketHandle socket, const void *data, size_t length, const sockaddr_in &to)
{
    return sendto(socket, static_cast<const char *>(data), static_cast<int>(length), 0,
                  reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

#else

bool startup()
{
    return true;
}

void cleanup() {}

int closeSocket(SocketHandle socket)
{
    return ::close(socket);
}

int shutdownBoth(SocketHandle socket)
{
    return shutdown(socket, SHUT_RDWR);
}

int lastError()
{
    return errno;
}

bool lastErrorWouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool setNonBlocking(SocketHandle socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

long sendOnce(SocketHandle socket, const void *data, size_t length)
{
#if defined(MSG_NOSIGNAL)
    return send(socket, data, length, MSG_NOSIGNAL);
#else
    // No per-call flag here: the socket option keeps a closed peer from raising SIGPIPE.
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    return send(socket, data, length, 0);
#endif
}

long recvOnce(SocketHandle socket, void *data, size_t length)
{
    return recv(socket, data, length, 0);
}

long sendDatagram(SocketHandle socket, const void *data, size_t length, const sockaddr_in &to)
{
    return sendto(socket, data, length, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

#endif

namespace {

WaitResult waitFor(SocketHandle socket, int timeoutMs, bool forWriting)
{
#ifndef _WIN32
    // FD_SET on a descriptor past the set's size would write outside it.
    if (socket < 0 || socket >= FD_SETSIZE) {
        errno = EBADF;
        return WaitResult::Failed;
    }
#endif
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval timeout{};
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = (timeoutMs % 1000) * 1000;
    // The first argument is ignored by Winsock.
    const int ready = select(static_cast<int>(socket) + 1, forWriting ? nullptr : &set,
                             forWriting ? &set : nullptr, nullptr, &timeout);
    if (ready > 0) {
        return WaitResult::Ready;
    }
#ifndef _WIN32
    // A signal cut the wait short: nothing became ready.
    if (ready < 0 && errno == EINTR) {
        return WaitResult::TimedOut;
    }
#endif
    return ready == 0 ? WaitResult::TimedOut : WaitResult::Failed;
}

} // namespace

WaitResult waitReadable(SocketHandle socket, int timeoutMs)
{
    return waitFor(socket, timeoutMs, false);
}

WaitResult waitWritable(SocketHandle socket, int timeoutMs)
{
    return waitFor(socket, timeoutMs, true);
}

} // namespace kv::platform
