#include "NotifyListener.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kv::test {

namespace {

constexpr int MAX_DATAGRAM = 4096;
constexpr int MAX_WAITS = 1000;

} // namespace

NotifyListener::NotifyListener()
{
    _path = _dir.filePath(QStringLiteral("notify"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = _path.toLocal8Bit();
    if (!_dir.isValid() || size_t(name.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    _fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_fd < 0)
        return;
    if (::bind(_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(_fd);
        _fd = -1;
        return;
    }
    _notifier = std::make_unique<QSocketNotifier>(_fd, QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &NotifyListener::readAll);
}

NotifyListener::~NotifyListener()
{
    _notifier.reset();
    if (_fd >= 0)
        ::close(_fd);
}

bool NotifyListener::waitFor(const QByteArray &message, int timeoutMs)
{
    QSignalSpy spy(this, &NotifyListener::received);
    const QDeadlineTimer deadline(timeoutMs);
    for (int i = 0; i < MAX_WAITS && !has(message) && !deadline.hasExpired(); ++i)
        spy.wait(int(deadline.remainingTime()));
    return has(message);
}

void NotifyListener::readAll()
{
    char buffer[MAX_DATAGRAM];
    for (;;) {
        const ssize_t size = ::recv(_fd, buffer, sizeof(buffer), 0);
        if (size < 0)
            return;
        const QByteArray message(buffer, qsizetype(size));
        _messages.append(message);
        emit received(message);
    }
}

bool NotifyListener::has(const QByteArray &message) const
{
    const bool prefix = message.endsWith('=') || message.endsWith(' ');
    for (const QByteArray &seen : _messages) {
        if (prefix ? seen.startsWith(message) : seen == message)
            return true;
    }
    return false;
}

} // namespace kv::test
