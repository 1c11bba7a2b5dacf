#pragma once

#include "Message.h"
#include "MessageReceiver.h"
#include "SocketSource.h"

#include <QTcpSocket>

#include <deque>
#include <optional>

namespace kv::test {

// A raw protocol client of the development service for tests: connects,
// sends messages or bytes and waits, bounded, for the next message.
class ServiceClient
{
public:
    ServiceClient();

    bool connectTo(quint16 port);
    void send(const Message &message);
    void sendRaw(const QByteArray &bytes);
    // The next message, or nothing when none arrives within the time-out or
    // the connection closes first.
    std::optional<Message> next(int timeoutMs = 5000);
    // The next message of type, skipping others (telemetry, for instance).
    std::optional<Message> nextOf(MessageType type, int timeoutMs = 5000);
    // Waits for the service to close the connection.
    bool waitForClose(int timeoutMs = 5000);

    // The challenge of the VERSION received on connecting.
    QByteArray challenge() const { return _challenge; }
    // Takes VERSION, then sends AUTHENTICATE for user and password (the key
    // salted with the lower-cased name) and returns the first answer.
    std::optional<Message> login(const QString &user, const QString &password);
    // Logs in and joins; the CLUSTER_RADIOS answer or the refusal.
    std::optional<Message> loginAndJoin(const QString &user, const QString &password,
                                        uint32_t team);

private:
    void onMessage(const Message &message);
    void pump();

    QTcpSocket _socket;
    SocketSource _source;
    MessageReceiver _receiver;
    std::deque<Message> _queue;
    QByteArray _challenge;
    bool _broken = false;
};

// AUTHENTICATE as a client builds it.
Message authenticate(const QByteArray &name, const QString &keyUser, const QString &password,
                     const QByteArray &challenge);
// CHANGE_PW as a client builds it.
Message changePassword(const QString &user, const QString &current, const QString &next,
                       const QByteArray &challenge);

} // namespace kv::test
