#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kv::test {

// A service manager's notification socket for a test: a local datagram
// socket in a temporary folder; each datagram received is kept and
// announced.
class NotifyListener : public QObject
{
    Q_OBJECT

public:
    NotifyListener();
    ~NotifyListener() override;

    bool isListening() const { return _fd >= 0; }
    // The value for NOTIFY_SOCKET.
    QString address() const { return _path; }
    const QByteArrayList &messages() const { return _messages; }
    // Waits (bounded) until a datagram equal to message, or starting with it
    // when it ends in '=' or a space, has arrived.
    bool waitFor(const QByteArray &message, int timeoutMs = 20000);

signals:
    void received(const QByteArray &message);

private:
    void readAll();
    bool has(const QByteArray &message) const;

    QTemporaryDir _dir;
    QString _path;
    int _fd = -1;
    std::unique_ptr<QSocketNotifier> _notifier;
    QByteArrayList _messages;
};

} // namespace kv::test
