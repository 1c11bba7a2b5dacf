/*
 * Plays the client side of the protocol over a blocking socket, with no event loop of its own.
 * Bytes from the socket pass through the receiver, whose handler puts each message into a queue;
 * next() takes from that queue, and the other waiting calls except waitForClose() build on it.
 * connectTo() has to succeed before login(), because the login proof is computed from the
 * challenge it stores.
 */
#include "ServiceClient.h"

#include "LoginCrypto.h"

#include <QDeadlineTimer>

namespace kv::test {

// Each member refers to the one before it, so the declaration order in the class, socket, source,
// receiver, must stay.
ServiceClient::ServiceClient() : _source(_socket), _receiver(_source)
{
    // One handler for every message type, so that no message is dropped unseen and the tests
    // decide what to expect.
    for (uint32_t c = 0; c < MESSAGE_TYPE_COUNT; ++c)
        _receiver.setHandler(c, this, &ServiceClient::onMessage);
}

bool ServiceClient::connectTo(quint16 port)
{
    _socket.connectToHost(QHostAddress::LocalHost, port);
    if (!_socket.waitForConnected(5000))
        return false;
    const std::optional<Message> version = nextOf(MessageType::VERSION);
    if (!version)
        return false;
    const BlobView blob = version->getBlob("_");
    // The constructor copies the bytes, so the challenge outlives the message it came from.
    _challenge = QByteArray(reinterpret_cast<const char *>(blob.data), int(blob.length));
    return true;
}

void ServiceClient::send(const Message &message)
{
    const PackedMessage packet = message.pack();
    sendRaw(QByteArray(reinterpret_cast<const char *>(packet.data.get()), int(packet.size)));
}

void ServiceClient::sendRaw(const QByteArray &bytes)
{
    _socket.write(bytes);
    _socket.flush();
}

// Called from inside receive() while pump() runs.
void ServiceClient::onMessage(const Message &message)
{
    _queue.push_back(message);
}

// Takes in all that has arrived. A message that fails to unpack is skipped and reading goes on;
// any result other than the three named here marks the connection as broken.
void ServiceClient::pump()
{
    for (;;) {
        switch (_receiver.receive()) {
        case ReceiveResult::Dispatched:
        case ReceiveResult::UnpackFailed:
            continue;
        case ReceiveResult::Incomplete:
            return;
        default:
            _broken = true;
            return;
        }
    }
}

std::optional<Message> ServiceClient::next(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Done before waiting: bytes read earlier may already hold a whole message, and
    // waitForReadyRead() reports only new data.
    pump();
    while (_queue.empty() && !_broken && !deadline.hasExpired()) {
        // A false result may be a mere time-out, so only a lost connection counts as broken.
        if (!_socket.waitForReadyRead(int(deadline.remainingTime())) &&
            _socket.state() != QAbstractSocket::ConnectedState)
            _broken = true;
        // Also runs after a close, so messages that came just before it are still delivered.
        pump();
    }
    if (_queue.empty())
        return std::nullopt;
    Message message = _queue.front();
    _queue.pop_front();
    return message;
}

std::optional<Message> ServiceClient::nextOf(MessageType type, int timeoutMs)
{
    // One deadline covers all skipped messages: if telemetry arrives after 2000 of 5000 ms, 3000
    // ms remain. With a time-out of 0 it returns nothing without looking at the queue.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        std::optional<Message> message = next(int(deadline.remainingTime()));
        if (!message || message->type() == code(type))
            return message;
    }
    return std::nullopt;
}

bool ServiceClient::waitForClose(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        _socket.waitForReadyRead(int(deadline.remainingTime()));
        // Incoming bytes are thrown away and bypass the receiver, so no messages should be
        // expected afterwards.
        _socket.readAll();
    }
    return _socket.state() != QAbstractSocket::ConnectedState;
}

std::optional<Message> ServiceClient::login(const QString &user, const QString &password)
{
    // Name and key salt both use the lower-case form, so "Anna" and "anna" yield the same proof.
    const QString name = user.toLower();
    send(authenticate(name.toLatin1(), name, password, _challenge));
    return next();
}

std::optional<Message> ServiceClient::loginAndJoin(const QString &user, const QString &password,
                                                   uint32_t team)
{
    const std::optional<Message> verdict = login(user, password);
    // A refusal, or no answer at all, is handed back as it is and no join is sent.
    if (!verdict || verdict->type() != code(MessageType::CLUSTER_LIST))
        return verdict;
    Message join(code(MessageType::JOIN_CLUSTER));
    join.setU32("cluster", team);
    send(join);
    return next();
}

// The name sent and the name that salts the key are separate, so a test can make them differ. Text
// and blob share the field name "1" and are set independently.
Message authenticate(const QByteArray &name, const QString &keyUser, const QString &password,
                     const QByteArray &challenge)
{
    const QByteArray proof = passwordProof(passwordKey(keyUser, password).value(), challenge);
    Message m(code(MessageType::AUTHENTICATE));
    m.setString("1", name.toStdString());
    m.setBlob("1", proof.constData(), uint32_t(proof.size()));
    return m;
}

// The current password is proved against the challenge, while the new one travels as its key and
// not as text. Unlike login(), this does not lower the case of user; the caller passes the form
// the key is salted with.
Message changePassword(const QString &user, const QString &current, const QString &next,
                       const QByteArray &challenge)
{
    const QByteArray proof = passwordProof(passwordKey(user, current).value(), challenge);
    const QByteArray key = passwordKey(user, next).value();
    Message m(code(MessageType::CHANGE_PW));
    m.setBlob("1", proof.constData(), uint32_t(proof.size()));
    m.setBlob("2", key.constData(), uint32_t(key.size()));
    return m;
}

} // namespace kv::test
