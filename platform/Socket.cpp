/*
 * Gives Winsock and POSIX sockets one set of calls and builds the waits on top of them. The waits
 * all end in waitOn(), a select() over the given sockets plus an optional Waker; the functions
 * around it only shape its arguments and results. A non-blocking connect starts in startConnect(),
 * is waited for until the socket turns writable, and is settled by connectSucceeded(). The error
 * queries read the thread's last error, so they belong right after the call that failed, before
 * another call replaces it.
 */
#include "Socket.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>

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

std::string reserveDescriptors(long)
{
    return std::string();
}

SocketHandle openSocket(int family, int type, int protocol)
{
    const SocketHandle handle = socket(family, type, protocol);
    // A socket whose inherit flag cannot be cleared is given up, so a handle returned from here is
    // never inheritable.
    if (handle != NO_SOCKET &&
        !SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0)) {
        closesocket(handle);
        return NO_SOCKET;
    }
    return handle;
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

bool lastErrorRefused()
{
    return WSAGetLastError() == WSAECONNREFUSED;
}

bool isAddressInUse(int error)
{
    return error == WSAEADDRINUSE;
}

bool setNonBlocking(SocketHandle socket, bool on)
{
    u_long mode = on ? 1 : 0;
    return ioctlsocket(socket, FIONBIO, &mode) == 0;
}

namespace {

bool connectInProgress()
{
    // Winsock reports a non-blocking connect that has begun as "would block", where POSIX has
    // EINPROGRESS.
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

} // namespace

Waker::Waker()
{
    // One datagram socket connected to itself: wake() sends to it, clear() reads.
    SocketHandle handle = openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == NO_SOCKET)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The order matters: the address still has port 0, so bind() lets the system pick a free port,
    // getsockname() writes that port back into address, and connect() then aims the socket at
    // itself. Being connected, it also takes no datagrams from other senders.
    if (bind(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        connect(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        !setNonBlocking(handle)) {
        // Both members stay NO_SOCKET, so isValid() is false and wake() does nothing.
        closesocket(handle);
        return;
    }
    _read = handle;
    _write = handle;
}

Waker::~Waker()
{
    // _read and _write are the same handle here, so it is closed only once.
    if (_read != NO_SOCKET)
        closesocket(_read);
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

std::string errorText(int code)
{
    char text[256] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string result(text, length);
    // System messages usually end in a full stop and a line break, which are cut so that the text
    // fits into a longer sentence: "Access is denied.\r\n" becomes "Access is denied". A code
    // without a message gives length 0 and ends up as "error " and its number.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? "error " + std::to_string(code) : result;
}

#else

bool startup()
{
    return true;
}

std::string reserveDescriptors(long wanted)
{
    rlimit allowed{};
    if (getrlimit(RLIMIT_NOFILE, &allowed) != 0 || allowed.rlim_cur >= rlim_t(wanted))
        return std::string();
    rlimit raised = allowed;
    // The soft limit may not pass the hard one, so the request is capped. With a soft limit of 32,
    // a hard limit of 48 and 64 wanted, the limit rises to 48, the check below still fails, and
    // the text says 48 allowed, at least 64 needed. The partial raise stays in force.
    raised.rlim_cur = std::min(rlim_t(wanted), allowed.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0 && raised.rlim_cur >= rlim_t(wanted))
        return std::string();
    return "too few file descriptors: " + std::to_string(allowed.rlim_max) + " allowed, at least " +
           std::to_string(wanted) + " needed (ulimit -n, LimitNOFILE=)";
}

void cleanup() {}

SocketHandle openSocket(int family, int type, int protocol)
{
    // The flag goes into the call itself, so no other thread can fork and exec between the
    // creation of the socket and its marking.
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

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
    // POSIX lets the two codes differ, so both are tested.
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool lastErrorRefused()
{
    return errno == ECONNREFUSED;
}

bool isAddressInUse(int error)
{
    return error == EADDRINUSE;
}

bool setNonBlocking(SocketHandle socket, bool on)
{
    // The current flags are read first so that only O_NONBLOCK changes.
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

namespace {

bool connectInProgress()
{
    return errno == EINPROGRESS;
}

} // namespace

Waker::Waker()
{
    int pair[2];
    // Both ends are non-blocking: wake() cannot stall on a full buffer, and clear() gets an error
    // instead of waiting once the pair is drained.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0)
        return;
    _read = pair[0];
    _write = pair[1];
}

Waker::~Waker()
{
    // The two ends are set together, so testing one covers both.
    if (_read != NO_SOCKET) {
        ::close(_read);
        ::close(_write);
    }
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

std::string errorText(int code)
{
    return std::strerror(code);
}

#endif

#if defined(__linux__)

// Works in batches of up to 64: 150 datagrams go out as 64, 64 and 22. A count of 0 makes no
// system call and returns 0.
long sendDatagrams(SocketHandle socket, const Datagram *datagrams, size_t count, SendMode mode)
{
    const int flags = mode == SendMode::NoWait ? MSG_DONTWAIT : 0;
    // Headers for one system call at a time, on the stack.
    constexpr size_t CALL_SIZE = 64;
    mmsghdr headers[CALL_SIZE];
    iovec vectors[CALL_SIZE];
    size_t sent = 0;
    while (sent < count) {
        const size_t batch = std::min(count - sent, CALL_SIZE);
        for (size_t i = 0; i < batch; ++i) {
            const Datagram &datagram = datagrams[sent + i];
            // The system structures have no const pointers, but sending only reads through them.
            vectors[i].iov_base = const_cast<void *>(datagram.data);
            vectors[i].iov_len = datagram.length;
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = const_cast<sockaddr_in *>(&datagram.to);
            headers[i].msg_hdr.msg_namelen = sizeof datagram.to;
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        const int result = sendmmsg(socket, headers, static_cast<unsigned>(batch), flags);
        // sendmmsg() fails only when the first datagram of its batch does, so earlier batches are
        // still reported as sent.
        if (result < 0)
            return sent == 0 ? -1 : static_cast<long>(sent);
        sent += static_cast<size_t>(result);
        // A short count means the next datagram did not go out; stopping here keeps the order and
        // lets the result mark where to go on.
        if (static_cast<size_t>(result) < batch)
            break;
    }
    return static_cast<long>(sent);
}

#else

long sendDatagrams(SocketHandle socket, const Datagram *datagrams, size_t count, SendMode)
{
    for (size_t i = 0; i < count; ++i) {
        // The index of the failed datagram is also the number sent before it.
        if (sendDatagram(socket, datagrams[i].data, datagrams[i].length, datagrams[i].to) < 0)
            return i == 0 ? -1 : static_cast<long>(i);
    }
    return static_cast<long>(count);
}

#endif

void Waker::wake() const
{
    // A full buffer already holds a wake-up, so a failed send loses nothing.
    if (_write != NO_SOCKET)
        sendOnce(_write, "w", 1);
}

void Waker::clear() const
{
    // The socket is non-blocking, so the read that finds it empty fails and ends the loop. One
    // read takes up to 64 bytes from the POSIX pair, but a single datagram under Winsock.
    char buffer[64];
    // Bounded: wakers never hold more than a few bytes.
    for (int i = 0; i < 64 && recvOnce(_read, buffer, sizeof buffer) > 0; ++i) {
    }
}

namespace {

// FD_SET on a descriptor past the set's size would write outside it.
bool fitsSet(SocketHandle socket)
{
#ifdef _WIN32
    (void)socket;
    // Winsock's fd_set is a list of handles, not a bitmap indexed by their value, so no value is
    // too large.
    return true;
#else
    if (socket >= 0 && socket < FD_SETSIZE)
        return true;
    // No system call has failed here, so the reason is set by hand for lastError().
    errno = EBADF;
    return false;
#endif
}

// Waits for what wanted asks of each of count sockets; on Ready, ready[i]
// says what sockets[i] became.
WaitResult waitOn(const SocketHandle *sockets, size_t count, Readiness wanted, int timeoutMs,
                  const Waker *waker, Readiness *ready)
{
    // Cleared first, so a time-out or a failure leaves no old result behind.
    std::fill(ready, ready + count, Readiness{});
    const SocketHandle wakeHandle = waker ? waker->handle() : NO_SOCKET;
    if ((wakeHandle != NO_SOCKET && !fitsSet(wakeHandle)) ||
        !std::all_of(sockets, sockets + count, fitsSet))
        return WaitResult::Failed;
    fd_set readSet;
    fd_set writeSet;
    fd_set errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    SocketHandle highest = wakeHandle;
    for (size_t i = 0; i < count; ++i) {
        if (wanted.readable)
            FD_SET(sockets[i], &readSet);
        if (wanted.writable) {
            FD_SET(sockets[i], &writeSet);
            // Winsock reports a failed connect as an exception, not as writable.
            FD_SET(sockets[i], &errorSet);
        }
        // The comparison alone would not do: NO_SOCKET is -1 on POSIX, but the largest value of
        // Winsock's unsigned type.
        if (highest == NO_SOCKET || sockets[i] > highest)
            highest = sockets[i];
    }
    if (wakeHandle != NO_SOCKET)
        FD_SET(wakeHandle, &readSet);
    timeval timeout{};
    // 1500 ms becomes 1 s and 500000 µs. For NO_TIMEOUT the fields mean nothing, as select() then
    // gets a null pointer.
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = (timeoutMs % 1000) * 1000;
    // The first argument is ignored by Winsock.
    const int readyCount = select(static_cast<int>(highest) + 1, &readSet, &writeSet, &errorSet,
                                  timeoutMs == NO_TIMEOUT ? nullptr : &timeout);
    if (readyCount > 0) {
        // Filled in before the waker is looked at, so that Woken can carry the sockets' readiness
        // too.
        for (size_t i = 0; i < count; ++i) {
            ready[i].readable = FD_ISSET(sockets[i], &readSet) != 0;
            ready[i].writable =
                FD_ISSET(sockets[i], &writeSet) != 0 || FD_ISSET(sockets[i], &errorSet) != 0;
        }
        if (wakeHandle != NO_SOCKET && FD_ISSET(wakeHandle, &readSet))
            return WaitResult::Woken;
        return WaitResult::Ready;
    }
#ifndef _WIN32
    // A signal cut the wait short: nothing became ready.
    if (readyCount < 0 && errno == EINTR)
        return WaitResult::TimedOut;
#endif
    return readyCount == 0 ? WaitResult::TimedOut : WaitResult::Failed;
}

} // namespace

WaitResult waitFor(SocketHandle socket, Readiness wanted, int timeoutMs, const Waker *waker,
                   Readiness &ready)
{
    return waitOn(&socket, 1, wanted, timeoutMs, waker, &ready);
}

WaitResult waitReadable(SocketHandle socket, int timeoutMs, const Waker *waker)
{
    // Only one kind of readiness is asked for, so the result alone answers and the details are
    // dropped.
    Readiness ready;
    return waitFor(socket, Readiness{true, false}, timeoutMs, waker, ready);
}

WaitResult waitWritable(SocketHandle socket, int timeoutMs, const Waker *waker)
{
    Readiness ready;
    return waitFor(socket, Readiness{false, true}, timeoutMs, waker, ready);
}

ConnectStart startConnect(SocketHandle socket, const sockaddr *address, socklen_t length)
{
    if (connect(socket, address, length) == 0)
        return ConnectStart::Connected;
    return connectInProgress() ? ConnectStart::InProgress : ConnectStart::Failed;
}

bool connectSucceeded(SocketHandle socket)
{
    // A writable socket only shows that the handshake ended; SO_ERROR holds how. Reading it also
    // clears it, so a second call would not see the same error.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
        return false;
    if (error == 0)
        return true;
#ifdef _WIN32
    // getsockopt() itself succeeded, so the connect's error is put where lastError() looks.
    WSASetLastError(error);
#else
    errno = error;
#endif
    return false;
}

WaitResult waitAnyWritable(const std::vector<SocketHandle> &sockets, int timeoutMs,
                           const Waker *waker, std::vector<bool> &writable)
{
    // std::vector<bool> packs its values and has no plain array for waitOn() to fill, so the
    // results are gathered here and copied. Unless the result is Ready or Woken, they are all
    // false.
    std::vector<Readiness> ready(sockets.size());
    const WaitResult result = waitOn(sockets.data(), sockets.size(), Readiness{false, true},
                                     timeoutMs, waker, ready.data());
    writable.assign(sockets.size(), false);
    for (size_t i = 0; i < sockets.size(); ++i)
        writable[i] = ready[i].writable;
    return result;
}

} // namespace kv::platform
