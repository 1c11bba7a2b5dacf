#pragma once

// The socket layer: the few calls whose spelling differs between POSIX and
// Winsock. Plain C++, no Qt. The system socket headers come with it, so code
// above calls getaddrinfo, socket, connect, recv, bind and sendto directly.

#include <cstddef>
#include <cstdint>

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

// Closes a socket handle (closesocket / close).
int closeSocket(SocketHandle socket);
// Shuts a socket down in both directions (SD_BOTH / SHUT_RDWR).
int shutdownBoth(SocketHandle socket);

// The calling thread's last socket error code (WSAGetLastError / errno).
int lastError();
// Whether the last socket error means "would block".
bool lastErrorWouldBlock();

// Puts a socket into non-blocking mode (ioctlsocket FIONBIO / fcntl O_NONBLOCK).
bool setNonBlocking(SocketHandle socket);

// send() of the whole buffer once; never raises SIGPIPE.
long sendOnce(SocketHandle socket, const void *data, size_t length);
// recv() of at most length bytes.
long recvOnce(SocketHandle socket, void *data, size_t length);
// sendto() of one datagram.
long sendDatagram(SocketHandle socket, const void *data, size_t length, const sockaddr_in &to);

enum class WaitResult
{
    Ready,
    TimedOut,
    Failed,
};

// select() on one socket for reading or writing, with a time-out in milliseconds.
WaitResult waitReadable(SocketHandle socket, int timeoutMs);
WaitResult waitWritable(SocketHandle socket, int timeoutMs);

} // namespace kv::platform
