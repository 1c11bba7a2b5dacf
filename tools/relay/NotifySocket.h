#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// The service manager's notification socket ($NOTIFY_SOCKET): a datagram
// socket of the local domain, named by a path or, after "@", in the abstract
// namespace. Each send() is one datagram of newline-separated KEY=VALUE
// assignments ("READY=1", "STATUS=...", "WATCHDOG=1"). Closed, and every
// send() false, when the address is empty or not one of those two forms, or
// where the platform has no such sockets.
class NotifySocket
{
public:
    explicit NotifySocket(const QString &address);
    ~NotifySocket();
    NotifySocket(const NotifySocket &) = delete;
    NotifySocket &operator=(const NotifySocket &) = delete;

    bool isOpen() const { return _fd >= 0; }
    bool send(const QByteArray &message) const;

private:
    int _fd = -1;
    QByteArray _address; // a sockaddr_un, as long as the name needs
};

} // namespace kv
