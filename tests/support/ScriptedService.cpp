#include "ScriptedService.h"

#include "LoginCrypto.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

#include <cstring>

namespace kv::test {

namespace {

void appendLe32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t readBe32(const char *data)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

} // namespace

ScriptedService::ScriptedService(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &ScriptedService::accept);
}

ScriptedService::~ScriptedService()
{
    const QList<QTcpSocket *> sockets = _buffers.keys();
    for (QTcpSocket *socket : sockets) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

bool ScriptedService::listen()
{
    if (!_server.listen(QHostAddress::LocalHost, _port))
        return false;
    _port = _server.serverPort();
    return true;
}

void ScriptedService::stopListening()
{
    _server.close();
}

SharedBytes_t ScriptedService::encodeClusters(const ClusterVector_t &clusters)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    for (const cluster_t &cluster : clusters) {
        bytes->insert(bytes->end(), CLUSTER_TAG, CLUSTER_TAG + 4);
        appendLe32(*bytes, CLUSTER_FIXED_SIZE + uint32_t(cluster.name.size()));
        appendLe32(*bytes, uint32_t(cluster.name.size()));
        appendLe32(*bytes, static_cast<uint32_t>(cluster.id));
        bytes->insert(bytes->end(), cluster.name.begin(), cluster.name.end());
    }
    return bytes;
}

void ScriptedService::write(QTcpSocket *socket, const Message &message)
{
    const PackedMessage packed = message.pack();
    socket->write(reinterpret_cast<const char *>(packed.data.get()), packed.size);
}

void ScriptedService::send(const Message &message)
{
    for (auto it = _buffers.cbegin(); it != _buffers.cend(); ++it) {
        write(it.key(), message);
        it.key()->flush();
    }
}

void ScriptedService::sendRepeated(const Message &message, int count)
{
    const PackedMessage packed = message.pack();
    const QByteArray one(reinterpret_cast<const char *>(packed.data.get()), int(packed.size));
    sendRaw(one.repeated(count));
}

void ScriptedService::sendRaw(const QByteArray &bytes)
{
    for (auto it = _buffers.cbegin(); it != _buffers.cend(); ++it)
        it.key()->write(bytes);
}

void ScriptedService::dropConnections()
{
    const QList<QTcpSocket *> sockets = _buffers.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

QList<Message> ScriptedService::receivedOf(MessageType type) const
{
    QList<Message> result;
    for (const Received &r : _received) {
        if (r.type == code(type))
            result.append(r.message);
    }
    return result;
}

bool ScriptedService::waitFor(MessageType type, int count, int timeoutMs)
{
    return spinUntil([&] { return receivedOf(type).size() >= count; }, timeoutMs);
}

bool ScriptedService::waitForConnections(int count, int timeoutMs)
{
    return spinUntil([&] { return _accepted >= count; }, timeoutMs);
}

bool ScriptedService::waitForNoConnection(int timeoutMs)
{
    return spinUntil([&] { return _buffers.isEmpty(); }, timeoutMs);
}

void ScriptedService::accept()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        ++_accepted;
        _buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _buffers.remove(socket);
            _challenges.remove(socket);
            socket->deleteLater();
        });
        if (script.login == Login::Silent)
            continue;
        Message version(code(MessageType::VERSION));
        version.setU32("version", script.version);
        // A challenge of its own for each connection.
        const QByteArray challenge(CHALLENGE_SIZE, char(0x5a + _accepted));
        _challenges.insert(socket, challenge);
        version.setBlob("_", challenge.constData(), CHALLENGE_SIZE);
        write(socket, version);
    }
}

void ScriptedService::read(QTcpSocket *socket)
{
    QByteArray &buffer = _buffers[socket];
    buffer.append(socket->readAll());
    while (buffer.size() >= int(MSG_HEADER_SIZE)) {
        if (std::memcmp(buffer.constData(), MSG_HEADER_ID, sizeof MSG_HEADER_ID) != 0) {
            socket->abort();
            return;
        }
        const uint32_t length = readBe32(buffer.constData() + 8);
        if (length < MSG_MIN_SIZE || length > MSG_MAX_SIZE) {
            socket->abort();
            return;
        }
        if (uint32_t(buffer.size()) < length)
            return;
        Message message;
        const bool ok =
            message.unpack(reinterpret_cast<const uint8_t *>(buffer.constData()) + MSG_HEADER_SIZE,
                           length - MSG_HEADER_SIZE);
        buffer.remove(0, int(length));
        if (!ok)
            continue;
        _received.append({message.type(), message});
        emit messageReceived(message.type());
        answer(socket, message);
        if (!_buffers.contains(socket))
            return;
    }
}

void ScriptedService::answer(QTcpSocket *socket, const Message &message)
{
    if (script.login == Login::Silent)
        return;
    switch (static_cast<MessageType>(message.type())) {
    case MessageType::AUTHENTICATE:
        if (!script.password.isEmpty() && _accountKey.isEmpty()) {
            const std::string user = message.getString("1");
            _accountKey =
                passwordKey(QString::fromLatin1(user.data(), int(user.size())), script.password)
                    .value_or(QByteArray());
        }
        if (proves(socket, message.getBlob("1")))
            answerLogin(socket);
        else
            write(socket, Message(code(MessageType::GOODBYE)));
        break;
    case MessageType::JOIN_CLUSTER:
        answerJoin(socket);
        break;
    case MessageType::KEEPALIVE:
        if (script.answerKeepalive)
            write(socket, Message(code(MessageType::KEEPALIVE)));
        break;
    case MessageType::CLUSTER_INVITES: {
        Message invites(code(MessageType::CLUSTER_INVITES));
        invites.setI32("count", int32_t(script.invites.size()));
        if (!script.invites.empty())
            invites.setSharedBytes("clusters", encodeClusters(script.invites));
        write(socket, invites);
        break;
    }
    case MessageType::CLUSTER_INVITES_ACT: {
        // Accepted invitations make their teams the account's from the next login.
        if (message.getI8("act") == 1 && script.login == Login::NoCluster) {
            script.login = Login::Clusters;
            script.teams = script.invites;
            script.invites.clear();
        }
        Message ack(code(MessageType::ACK));
        ack.setU32("what", code(MessageType::CLUSTER_INVITES_ACT));
        write(socket, ack);
        break;
    }
    case MessageType::CHANGE_PW:
        answerPasswordChange(socket, message);
        break;
    default:
        break;
    }
}

void ScriptedService::answerLogin(QTcpSocket *socket)
{
    switch (script.login) {
    case Login::Goodbye:
        write(socket, Message(code(MessageType::GOODBYE)));
        break;
    case Login::NoCluster:
        write(socket, Message(code(MessageType::NO_CLUSTER)));
        break;
    case Login::Clusters: {
        Message list(code(MessageType::CLUSTER_LIST));
        list.setSharedBytes("clusters", encodeClusters(script.teams));
        write(socket, list);
        break;
    }
    case Login::ChangePassword:
        write(socket, Message(code(MessageType::CHANGE_PW)));
        break;
    case Login::Admin:
        write(socket, Message(code(MessageType::ADMIN)));
        break;
    case Login::Silent:
        break;
    }
}

void ScriptedService::answerJoin(QTcpSocket *socket)
{
    switch (script.join) {
    case Join::Radios: {
        Message radios(code(MessageType::CLUSTER_RADIOS));
        radios.setI32List("radios", script.radios);
        radios.setI32("sec", script.level);
        write(socket, radios);
        for (const Message &message : script.afterRadios)
            write(socket, message);
        break;
    }
    case Join::NotFound:
        write(socket, Message(code(MessageType::CLUSTER_NOT_FOUND)));
        break;
    case Join::NotYours:
        write(socket, Message(code(MessageType::CLUSTER_NOT_YOURS)));
        break;
    case Join::Full:
        write(socket, Message(code(MessageType::CLUSTER_FULL)));
        break;
    }
}

bool ScriptedService::proves(QTcpSocket *socket, const BlobView &proof) const
{
    if (script.password.isEmpty())
        return true;
    const QByteArray expected = passwordProof(_accountKey, _challenges.value(socket));
    return !_accountKey.isEmpty() &&
           QByteArray(reinterpret_cast<const char *>(proof.data), int(proof.length)) == expected;
}

void ScriptedService::answerPasswordChange(QTcpSocket *socket, const Message &request)
{
    const char *refusal = nullptr;
    if (!proves(socket, request.getBlob("1"))) {
        refusal = "The current password is not correct.";
    } else if (script.failedPasswordChanges > 0) {
        --script.failedPasswordChanges;
        refusal = "Password was used before.";
    }
    if (refusal) {
        Message failed(code(MessageType::FAILED));
        failed.setU32("what", code(MessageType::CHANGE_PW));
        failed.setString("msg", refusal);
        write(socket, failed);
        return;
    }
    if (!script.password.isEmpty()) {
        const BlobView key = request.getBlob("2");
        _accountKey = QByteArray(reinterpret_cast<const char *>(key.data), int(key.length));
    }
    Message changed(code(MessageType::CHANGE_PW));
    changed.setU32("what", 1);
    write(socket, changed);
    // A change the login demanded is followed by the verdict; later logins
    // are not asked again.
    if (script.login == Login::ChangePassword) {
        script.login = Login::Clusters;
        answerLogin(socket);
    }
}

} // namespace kv::test
