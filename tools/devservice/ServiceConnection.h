#pragma once

#include "Message.h"
#include "MessageReceiver.h"
#include "SocketSource.h"

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace kv {

class DevService;
struct ServiceAccount;

// The service side of one client connection: login, team choice, requests.
class ServiceConnection : public QObject
{
    Q_OBJECT

public:
    ServiceConnection(int id, QTcpSocket *socket, DevService &service);

    int id() const { return _id; }
    int32_t user() const { return _user; }
    // The joined team, 0 before a join.
    int32_t team() const { return _team; }
    qint64 bytesToWrite() const;
    // Hands what is written so far to the system at once, without waiting.
    void flush();
    void send(const Message &message);
    void write(const PackedMessage &packet);

signals:
    void closed(kv::ServiceConnection *connection);

private:
    enum class State
    {
        AwaitingLogin,
        MustChangePassword,
        LoggedIn,
    };

    void onReadyRead();
    void onDisconnected();
    void onMessage(const Message &message);
    void authenticate(const Message &message);
    void changePassword(const Message &message);
    void sendVerdict();
    void joinTeam(const Message &message);
    void clusterInvites();
    void answerInvites(const Message &message);
    void sendCode(MessageType type);
    void refuse(const Message &message);
    void close(const QString &reason);
    const ServiceAccount *account() const;
    QString who() const;

    int _id;
    QTcpSocket *_socket;
    DevService &_service;
    SocketSource _source;
    MessageReceiver _receiver;
    QByteArray _challenge;
    State _state = State::AwaitingLogin;
    int32_t _user = 0;
    int32_t _team = 0;
    bool _closing = false;
    bool _closed = false;
};

} // namespace kv
