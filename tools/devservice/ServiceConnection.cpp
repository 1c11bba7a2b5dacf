/*
 * Runs the service side of the login protocol on one socket. The constructor sends VERSION with a
 * fresh challenge; from then on readyRead drives the receiver, which hands unpacked messages to
 * onMessage. There _state decides what is accepted: AUTHENTICATE first, then a password change if
 * one is due, then team and invitation requests, with the administrative ones passed to TeamAdmin.
 * Accounts and teams live in the store of the DevService, while the login, the joined team and the
 * challenge belong to the connection. Replies leave through send and write, and close starts a
 * shutdown that onDisconnected completes.
 */
#include "ServiceConnection.h"

#include "DevService.h"
#include "DevServiceLog.h"
#include "LoginCrypto.h"
#include "RecordEncoder.h"
#include "TeamAdmin.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include <cryptopp/misc.h>

namespace kv {

namespace {

QByteArray randomChallenge()
{
    QByteArray challenge(CHALLENGE_SIZE, '\0');
    // The generator of the operating system needs no seed. The bound is exclusive, so each byte
    // gets a value from 0 to 255.
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &byte : challenge)
        byte = char(random->bounded(256));
    return challenge;
}

bool sameBytes(const QByteArray &expected, const BlobView &blob)
{
    // The lengths are compared first, so that VerifyBufsEqual reads no further than both buffers
    // reach. Its running time does not depend on where the bytes differ.
    return blob.length == uint32_t(expected.size()) &&
           CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte *>(expected.constData()),
                                     blob.data, blob.length);
}

} // namespace

// The socket must already be connected, because write drops packets in any other state and the
// VERSION greeting would be lost.
ServiceConnection::ServiceConnection(int id, QTcpSocket *socket, DevService &service)
    : _id(id), _socket(socket), _service(service), _source(*socket), _receiver(_source),
      _challenge(randomChallenge())
{
    _socket->setParent(this);
    // One handler takes every type below MESSAGE_TYPE_COUNT; the choice by type is made in
    // onMessage, where the login state is known.
    for (uint32_t c = 0; c < MESSAGE_TYPE_COUNT; ++c)
        _receiver.setHandler(c, this, &ServiceConnection::onMessage);
    connect(_socket, &QTcpSocket::readyRead, this, &ServiceConnection::onReadyRead);
    connect(_socket, &QTcpSocket::disconnected, this, &ServiceConnection::onDisconnected);

    Message version(code(MessageType::VERSION));
    version.setU32("version", PROTOCOL_VERSION);
    // The client needs the challenge for its proofs. It stays the same for the life of the
    // connection, so both authenticate and changePassword check against it.
    version.setBlob("_", _challenge.constData(), uint32_t(_challenge.size()));
    send(version);
}

qint64 ServiceConnection::bytesToWrite() const
{
    return _socket->bytesToWrite();
}

void ServiceConnection::flush()
{
    _socket->flush();
}

void ServiceConnection::send(const Message &message)
{
    write(message.pack());
}

void ServiceConnection::write(const PackedMessage &packet)
{
    // After disconnectFromHost the socket is no longer in ConnectedState, so replies produced
    // during a shutdown are dropped here.
    if (_closed || _socket->state() != QAbstractSocket::ConnectedState)
        return;
    _socket->write(reinterpret_cast<const char *>(packet.data.get()), qint64(packet.size));
}

void ServiceConnection::onReadyRead()
{
    // One readyRead can cover several messages, so the loop runs until the receiver reports an
    // incomplete one. A handler may call close, which ends the loop through _closing.
    while (!_closing) {
        switch (_receiver.receive()) {
        case ReceiveResult::Dispatched:
            break;
        case ReceiveResult::Incomplete:
            return;
        case ReceiveResult::UnpackFailed:
            // A message that cannot be unpacked costs only itself and the connection goes on,
            // whereas a bad magic or length closes it.
            qCDebug(lcDevService, "connection %d: message ignored, format error", _id);
            _service.events().error(_id, QStringLiteral("format error"));
            break;
        case ReceiveResult::BadMagic:
        case ReceiveResult::BadLength:
            return close(QString::fromStdString(_receiver.errorText()));
        case ReceiveResult::ConnectionLost:
            return close(QStringLiteral("connection lost"));
        }
    }
}

void ServiceConnection::onDisconnected()
{
    if (_closed)
        return;
    // Set before the signal goes out, so that a second call reports nothing and write refuses
    // further packets.
    _closed = true;
    _service.events().disconnected(_id);
    _service.print(QStringLiteral("connection %1 closed").arg(_id));
    emit closed(this);
}

// Starts an orderly shutdown; only the first call and its reason count. _closing means the end was
// requested, _closed that the socket has reported it.
void ServiceConnection::close(const QString &reason)
{
    if (_closing)
        return;
    _closing = true;
    qCDebug(lcDevService, "connection %d: closing: %s", _id, qPrintable(reason));
    // A lost connection is not logged as an error. The text must match the one passed in
    // onReadyRead.
    if (reason != QLatin1String("connection lost"))
        _service.events().error(_id, reason);
    // Qt sends the data still waiting before it disconnects, so a GOODBYE written just before
    // still goes out.
    _socket->disconnectFromHost();
}

void ServiceConnection::onMessage(const Message &message)
{
    _service.events().received(_id, message);
    if (_closing)
        return;
    const MessageType type = MessageType(message.type());
    // Answered in every state, even before login.
    if (type == MessageType::KEEPALIVE)
        return sendCode(MessageType::KEEPALIVE);
    switch (_state) {
    case State::AwaitingLogin:
        if (type == MessageType::AUTHENTICATE)
            return authenticate(message);
        return close(QStringLiteral("%1 before login").arg(messageTypeName(message.type())));
    case State::MustChangePassword:
        if (type == MessageType::CHANGE_PW)
            return changePassword(message);
        // Unlike a wrong message before login, this one is refused and the connection stays open.
        return refuse(message);
    case State::LoggedIn:
        break;
    }
    switch (type) {
    case MessageType::CHANGE_PW:
        return changePassword(message);
    case MessageType::JOIN_CLUSTER:
        return joinTeam(message);
    case MessageType::CLUSTER_INVITES:
        return clusterInvites();
    case MessageType::CLUSTER_INVITES_ACT:
        return answerInvites(message);
    case MessageType::AUTHENTICATE:
        return close(QStringLiteral("second AUTHENTICATE"));
    default:
        // TeamAdmin lives for one request and gets the user and team from this connection, not
        // from the message.
        if (TeamAdmin::handles(message.type()))
            return send(TeamAdmin(_service.store()).answer(message, _user, _team));
        qCDebug(lcDevService, "connection %d: %s ignored", _id, messageTypeName(message.type()));
    }
}

// String "1" is the login name and blob "1" the proof; the two fields share a name but differ in
// type. An unknown name and a wrong proof get the same GOODBYE.
void ServiceConnection::authenticate(const Message &message)
{
    const std::string name = message.getString("1");
    const ServiceAccount *found =
        _service.store().findLogin(QByteArray(name.data(), int(name.size())));
    if (!found || !sameBytes(passwordProof(found->key, _challenge), message.getBlob("1"))) {
        _service.print(QStringLiteral("connection %1: login refused for %2")
                           .arg(_id)
                           .arg(QString::fromLatin1(name.data(), int(name.size()))));
        sendCode(MessageType::GOODBYE);
        return close(QStringLiteral("login refused"));
    }
    // Set before the password check below, because changePassword looks up the account by _user.
    _user = found->id;
    _service.print(QStringLiteral("connection %1: %2 logged in").arg(_id).arg(found->email));
    if (found->mustChangePassword) {
        _state = State::MustChangePassword;
        return sendCode(MessageType::CHANGE_PW);
    }
    sendVerdict();
}

// Blob "1" proves the current key against the challenge of this connection, and blob "2" is the
// new key itself. The account is changed only after all checks have passed.
void ServiceConnection::changePassword(const Message &message)
{
    const uint32_t what = code(MessageType::CHANGE_PW);
    ServiceAccount *current = _service.store().account(_user);
    const BlobView newKey = message.getBlob("2");
    if (!current || !message.hasBlob("1") || newKey.length != PASSWORD_KEY_SIZE)
        return send(failed(what, "Malformed password change request."));
    if (!sameBytes(passwordProof(current->key, _challenge), message.getBlob("1")))
        return send(failed(what, "The current password is not correct."));
    if (sameBytes(current->key, newKey))
        return send(failed(what, "The new password must differ from the current one."));
    current->key = QByteArray(reinterpret_cast<const char *>(newKey.data), int(newKey.length));
    current->mustChangePassword = false;
    _service.print(QStringLiteral("connection %1: %2 changed password").arg(_id).arg(who()));
    Message confirmation(what);
    confirmation.setU32("what", what);
    send(confirmation);
    // A change forced at login still owes the client its verdict, which follows the confirmation.
    // A voluntary change ends with the confirmation.
    if (_state == State::MustChangePassword)
        sendVerdict();
}

// Completes the login with one of three answers: ADMIN for a service administrator, NO_CLUSTER for
// a user without teams, otherwise the list of teams to choose from.
void ServiceConnection::sendVerdict()
{
    _state = State::LoggedIn;
    const ServiceAccount *self = account();
    if (self && self->serviceAdmin)
        return sendCode(MessageType::ADMIN);
    const ClusterVector_t teams = _service.store().teamsOf(_user);
    if (teams.empty())
        return sendCode(MessageType::NO_CLUSTER);
    Message list(code(MessageType::CLUSTER_LIST));
    list.setSharedBytes("clusters", encodeList(teams));
    send(list);
}

void ServiceConnection::joinTeam(const Message &message)
{
    const int32_t id = int32_t(message.getU32("cluster"));
    const ServiceTeam *team = message.hasU32("cluster") ? _service.store().team(id) : nullptr;
    if (!team)
        return sendCode(MessageType::CLUSTER_NOT_FOUND);
    const TeamMember *member = ServiceStore::member(*team, _user);
    if (!member)
        return sendCode(MessageType::CLUSTER_NOT_YOURS);
    // Joining the current team again skips the limit. With maxConnections 2 and two connections
    // joined, a third gets CLUSTER_FULL. Every refusal leaves _team as it was.
    if (_team != id && _service.joinedCount(id) >= team->maxConnections)
        return sendCode(MessageType::CLUSTER_FULL);
    _team = id;
    _service.print(QStringLiteral("connection %1: %2 joined %3").arg(_id).arg(who(), team->name));
    Message radios(code(MessageType::CLUSTER_RADIOS));
    radios.setI32List("radios", _service.store().visibleRadios(_user, id));
    radios.setI32("sec", member->level);
    send(radios);
}

void ServiceConnection::clusterInvites()
{
    const ClusterVector_t invites = _service.store().invitesOf(_user);
    Message m(code(MessageType::CLUSTER_INVITES));
    m.setI32("count", int32_t(invites.size()));
    m.setSharedBytes("clusters", encodeList(invites));
    send(m);
}

void ServiceConnection::answerInvites(const Message &message)
{
    const uint32_t what = code(MessageType::CLUSTER_INVITES_ACT);
    // The field is required, since a missing answer must not pass for a refusal of the
    // invitations.
    if (!message.hasI8("act"))
        return send(failed(what, "Malformed request."));
    if (!_service.store().answerInvites(_user, message.getI8("act") != 0))
        return send(failed(what, "There are no pending invitations."));
    Message ack(code(MessageType::ACK));
    ack.setU32("what", what);
    send(ack);
}

void ServiceConnection::sendCode(MessageType type)
{
    send(Message(code(type)));
}

void ServiceConnection::refuse(const Message &message)
{
    Message refusal(code(MessageType::FUCK_YOU));
    refusal.setU32("what", message.type());
    send(refusal);
}

const ServiceAccount *ServiceConnection::account() const
{
    return _service.store().account(_user);
}

QString ServiceConnection::who() const
{
    const ServiceAccount *self = account();
    // An id without an account still gives a usable log text, such as "user 7".
    return self ? self->email : QStringLiteral("user %1").arg(_user);
}

} // namespace kv
