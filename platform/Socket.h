#pragma once

// The socket layer: the few calls whose spelling differs between POSIX and
// Winsock. Plain C++, no Qt. The system socket headers come with it, so code
// above calls getaddrinfo, socket, connect, recv, bind and sendto directly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace kv::platform {

#ifdef _WIN32
using SocketHandle = SOCKET;
#else
using SocketHandle = int;
#endif

constexpr SocketHandle NO_SOCKET = static_cast<SocketHandle>(-1);

// Process-wide start-up and clean-up of the socket library (WSAStartup and
// WSACleanup; nothing to do on POSIX). startup() returns false on failure.
bool startup();
void cleanup();

// Open descriptors (sockets, pipes, files) one of our programs needs at the
// least, its event loops and threads included.
constexpr long MIN_DESCRIPTORS = 64;

// Makes sure the process may hold at least wanted open descriptors: raises
// the soft limit towards wanted, up to the hard limit. Empty when that
// holds, else why not, for the user. Always empty under Winsock, which has
// no such limit.
std::string reserveDescriptors(long wanted = MIN_DESCRIPTORS);

// A new socket that no started program inherits (SOCK_CLOEXEC / a handle
// that is not inheritable); NO_SOCKET on failure.
SocketHandle openSocket(int family, int type, int protocol);

// Closes a socket handle (closesocket / close).
int closeSocket(SocketHandle socket);
// Shuts a socket down in both directions (SD_BOTH / SHUT_RDWR).
int shutdownBoth(SocketHandle socket);

// The calling thread's last socket error code (WSAGetLastError / errno).
int lastError();
// Whether the last socket error means "would block".
bool lastErrorWouldBlock();
// Whether the last socket error means the peer refused the connection.
bool lastErrorRefused();
// Whether a socket error code means "address already in use".
bool isAddressInUse(int error);

// Puts a socket into non-blocking mode, or with on false back into blocking
// mode (ioctlsocket FIONBIO / fcntl O_NONBLOCK).
bool setNonBlocking(SocketHandle socket, bool on = true);

// send() of the whole buffer once; never raises SIGPIPE.
long sendOnce(SocketHandle socket, const void *data, size_t length);
// recv() of at most length bytes.
long recvOnce(SocketHandle socket, void *data, size_t length);
// sendto() of one datagram.
long sendDatagram(SocketHandle socket, const void *data, size_t length, const sockaddr_in &to);

// Ends another thread's wait below from any thread: a socket that the waits
// watch besides their own, readable once wake() has been called until
// clear(). A connected AF_UNIX pair on POSIX, a loopback datagram socket that
// sends to itself under Winsock.
class Waker
{
public:
    Waker();
    ~Waker();
    Waker(const Waker &) = delete;
    Waker &operator=(const Waker &) = delete;

    bool isValid() const { return _read != NO_SOCKET; }
    void wake() const;
    // Takes back every wake-up so far; called by the thread that waits.
    void clear() const;
    SocketHandle handle() const { return _read; }

private:
    SocketHandle _read = NO_SOCKET;
    SocketHandle _write = NO_SOCKET;
};

// One datagram of a batch.
struct Datagram
{
    const void *data;
    size_t length;
    sockaddr_in to;
};

// Whether a send may wait for room in the socket's buffer.
enum class SendMode
{
    Wait,
    // A datagram that finds no room fails with would-block instead (Linux,
    // MSG_DONTWAIT); where datagrams go one sendto at a time, the same as
    // Wait.
    NoWait,
};

// Sends datagrams in order, several per system call where the system has one
// for it (sendmmsg), one sendto each elsewhere. Returns how many went out
// before the first that failed, or -1 when the first failed (the reason in
// lastError()).
long sendDatagrams(SocketHandle socket, const Datagram *datagrams, size_t count,
                   SendMode mode = SendMode::Wait);

// The system's text for an error code of lastError().
std::string errorText(int code);

enum class WaitResult
{
    Ready,
    TimedOut,
    Failed,
    Woken, // the waker was woken; the socket may be ready as well
};

// What a socket is waited for, and on Ready what it became.
struct Readiness
{
    bool readable = false;
    bool writable = false;
};

// A wait's time-out that never expires.
constexpr int NO_TIMEOUT = -1;

// select() on one socket for reading or writing, with a time-out in
// milliseconds or NO_TIMEOUT; a waker, when given, ends the wait early.
WaitResult waitReadable(SocketHandle socket, int timeoutMs, const Waker *waker = nullptr);
WaitResult waitWritable(SocketHandle socket, int timeoutMs, const Waker *waker = nullptr);
// Waits for any of what wanted asks; on Ready, ready says which came.
WaitResult waitFor(SocketHandle socket, Readiness wanted, int timeoutMs, const Waker *waker,
                   Readiness &ready);

enum class ConnectStart
{
    Connected,
    InProgress, // the handshake runs: the socket turns writable when it ends
    Failed,     // lastError() says why
};

// connect() of a non-blocking socket without waiting for the handshake.
ConnectStart startConnect(SocketHandle socket, const sockaddr *address, socklen_t length);
// The end of a handshake in progress once its socket is writable: false with
// the reason in lastError().
bool connectSucceeded(SocketHandle socket);
// Waits for any of the sockets to become writable (or, for a connect, to
// fail) within timeoutMs; on Ready, writable[i] says whether sockets[i] did.
WaitResult waitAnyWritable(const std::vector<SocketHandle> &sockets, int timeoutMs,
                           const Waker *waker, std::vector<bool> &writable);

} // namespace kv::platform
