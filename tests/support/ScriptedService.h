#pragma once

#include "Message.h"
#include "MessageType.h"
#include "Records.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <cstdint>

class QTcpSocket;

namespace kv::test {

// A service on 127.0.0.1 that answers the client by a script the test sets:
// the verdict on a login, the answer to a join, keepalives, invitations and
// password changes. Given the account's password it checks the proofs; it
// records every message it receives.
class ScriptedService : public QObject
{
    Q_OBJECT

public:
    enum class Login
    {
        Goodbye,
        NoCluster,
        Clusters,
        ChangePassword,
        Admin,  // the ADMIN answer: an account this client cannot serve
        Silent, // accepts the connection, then says nothing at all
    };
    enum class Join
    {
        Radios,
        NotFound,
        NotYours,
        Full,
    };

    struct Script
    {
        Login login = Login::Clusters;
        ClusterVector_t teams{{7, "Red"}};
        Join join = Join::Radios;
        Int32List_t radios{101, 102};
        // Written right behind the radios, in the same write.
        QList<Message> afterRadios;
        int32_t level = 0;
        bool answerKeepalive = true;
        ClusterVector_t invites;
        int failedPasswordChanges = 0; // FAILED 6 answers before the success
        uint32_t version = 0x20000;    // the protocol version the service speaks
        // Empty: no proof is checked. Otherwise the account's password: the
        // proofs of AUTHENTICATE (GOODBYE when wrong) and CHANGE_PW (FAILED
        // when wrong) are checked over the connection's challenge, and a
        // change that passes makes the new key the account's.
        QString password;
    };

    struct Received
    {
        uint32_t type;
        Message message;
    };

    explicit ScriptedService(QObject *parent = nullptr);
    ~ScriptedService() override;

    Script script;

    // Listens on a free port, or again on the port used before.
    bool listen();
    void stopListening();
    uint16_t port() const { return _port; }

    void send(const Message &message);
    // The message count times over, in one write to every connection.
    void sendRepeated(const Message &message, int count);
    // Bytes as they are, to every connection.
    void sendRaw(const QByteArray &bytes);
    void dropConnections();

    int connectionsAccepted() const { return _accepted; }
    int openConnections() const { return int(_buffers.size()); }
    const QList<Received> &received() const { return _received; }
    QList<Message> receivedOf(MessageType type) const;

    // Spins the event loop until count messages of the type have arrived.
    bool waitFor(MessageType type, int count = 1, int timeoutMs = 10000);
    bool waitForConnections(int count, int timeoutMs = 10000);
    bool waitForNoConnection(int timeoutMs = 10000);

    static SharedBytes_t encodeClusters(const ClusterVector_t &clusters);

signals:
    void messageReceived(uint32_t type);

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Message &message);
    void answerLogin(QTcpSocket *socket);
    void answerJoin(QTcpSocket *socket);
    void answerPasswordChange(QTcpSocket *socket, const Message &request);
    // Whether the proof holds for the account's key and the socket's challenge.
    bool proves(QTcpSocket *socket, const BlobView &proof) const;
    static void write(QTcpSocket *socket, const Message &message);

    QTcpServer _server;
    uint16_t _port = 0;
    int _accepted = 0;
    QHash<QTcpSocket *, QByteArray> _buffers;
    // Each connection's VERSION challenge.
    QHash<QTcpSocket *, QByteArray> _challenges;
    // The account's key, once the first login has named the user.
    QByteArray _accountKey;
    QList<Received> _received;
};

} // namespace kv::test
