/*
 * Sends datagrams to one local address, which the constructor checks, builds as a sockaddr_un and
 * stores. The socket is never connected: send() hands the stored address over each time, so a
 * receiver may appear or restart in between. A refused address leaves the descriptor at -1, which
 * send() and the destructor test.
 */
#include "NotifySocket.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#endif

namespace kv {

#ifdef Q_OS_UNIX

NotifySocket::NotifySocket(const QString &address)
{
    const QByteArray name = address.toLocal8Bit();
    // Zeroed, so the byte after a copied path is already its terminating zero.
    sockaddr_un socketAddress{};
    // A path, or "@" and a name in the abstract namespace; room for the
    // path's terminating zero.
    if ((!name.startsWith('/') && !name.startsWith('@')) || name.size() < 2 ||
        size_t(name.size()) >= sizeof(socketAddress.sun_path))
        return;
    socketAddress.sun_family = AF_UNIX;
    std::memcpy(socketAddress.sun_path, name.constData(), size_t(name.size()));
    if (name.startsWith('@'))
        socketAddress.sun_path[0] = '\0';
    // Every byte within the length is part of an abstract name, so a zero counted too many would
    // name another socket: "@abc" takes 4 bytes, "/run" takes 4 and its zero.
    const size_t length =
        offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.startsWith('/') ? 1 : 0);
    _address = QByteArray(reinterpret_cast<const char *>(&socketAddress), qsizetype(length));
    _fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

NotifySocket::~NotifySocket()
{
    if (_fd >= 0)
        ::close(_fd);
}

bool NotifySocket::send(const QByteArray &message) const
{
    if (_fd < 0)
        return false;
    const ssize_t sent = ::sendto(_fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr *>(_address.constData()),
                                  socklen_t(_address.size()));
    // A datagram goes out whole or not at all; -1 for a failure never equals the size.
    return sent == ssize_t(message.size());
}

#else

NotifySocket::NotifySocket(const QString &) {}

NotifySocket::~NotifySocket() = default;

bool NotifySocket::send(const QByteArray &) const
{
    return false;
}

#endif

} // namespace kv
