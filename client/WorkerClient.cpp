#include "WorkerClient.h"

#include "ClientLog.h"
#include "LockedByteSource.h"
#include "LoginCrypto.h"
#include "MessageReceiver.h"
#include "MessageType.h"
#include "TcpSocket.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace kv {

namespace {

constexpr int32_t RADIO_ASSIGN = 30;
constexpr int32_t RADIO_UNASSIGN = 44;

const QString WRITE_FAILED = QStringLiteral("Failed to write to the server.");

QString fromUtf8(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toUtf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

WorkerClient::WorkerClient(QObject *parent) : QThread(parent), _log(QStringLiteral("logwc.txt"))
{
    qRegisterMetaType<kv::WorkerClient::Status>("kv::WorkerClient::Status");
    _log.open();
}

WorkerClient::~WorkerClient()
{
    stop();
    wait();
}

void WorkerClient::setServiceEndpoint(const QString &host, uint16_t port)
{
    QMutexLocker locker(&_lock);
    _host = host;
    _port = port;
}

void WorkerClient::setDownloadAddress(const QString &address)
{
    QMutexLocker locker(&_lock);
    _downloadAddress = address;
}

void WorkerClient::setWriteCompletionTimeout(int ms)
{
    QMutexLocker locker(&_writeLock);
    _writeCompletionTimeoutMs = ms;
}

bool WorkerClient::start(const QString &user, const QString &password)
{
    return launch(
        [&] {
            _user = user.toLower();
            _password = password;
            return true;
        },
        QStringLiteral("Connect"));
}

bool WorkerClient::reconnect()
{
    return launch([this] { return !_user.isEmpty() && !_password.isEmpty(); },
                  QStringLiteral("Reconnect"));
}

// Starts a run under the lock. A previous run that is still returning (its
// flag already cleared) is waited for outside the lock, which it may need.
bool WorkerClient::launch(const std::function<bool()> &prepare, const QString &logLine)
{
    QMutexLocker locker(&_lock);
    if (_running)
        return false;
    if (isRunning()) {
        locker.unlock();
        wait();
        locker.relock();
        if (_running)
            return false;
    }
    if (!prepare())
        return false;
    _running = true;
    _refreshTimer.start(REFRESH_INTERVAL_MS, timerTarget());
    QThread::start(QThread::InheritPriority);
    _log.write(logLine);
    return true;
}

void WorkerClient::stop()
{
    QMutexLocker locker(&_lock);
    _log.write(QStringLiteral("Stop client"));
    // The timer belongs to the thread that started it; a stop on the worker
    // thread leaves it to the window's own stop.
    if (QThread::currentThread() == timerTarget()->thread())
        _refreshTimer.stop();
    _running = false;
}

QObject *WorkerClient::timerTarget()
{
    return parent() ? parent() : this;
}

bool WorkerClient::runningFlag() const
{
    QMutexLocker locker(&_lock);
    return _running;
}

void WorkerClient::log(const QString &text)
{
    QMutexLocker locker(&_lock);
    _log.write(text);
}

ClusterVector_t WorkerClient::clusters() const
{
    QMutexLocker locker(&_lock);
    return _clusters;
}

void WorkerClient::countTraffic(int32_t serial, uint32_t bytes)
{
    QMutexLocker locker(&_lock);
    TrafficCounter &counter = _traffic[serial];
    counter.lastRx = QDateTime::currentDateTime();
    counter.bytes += bytes;
}

TrafficMap WorkerClient::takeTraffic()
{
    QMutexLocker locker(&_lock);
    TrafficMap taken;
    taken.swap(_traffic);
    return taken;
}

std::unique_ptr<TcpSocket> WorkerClient::connectSocket()
{
    QString host;
    uint16_t port = 0;
    {
        QMutexLocker locker(&_lock);
        host = _host;
        port = _port;
    }
    auto socket = std::make_unique<TcpSocket>(host.toStdString(), port);
    if (!socket->connect()) {
        emit error(QString::fromStdString(socket->errorText()));
        return nullptr;
    }
    socket->setNonBlocking();
    return socket;
}

void WorkerClient::releaseSocket()
{
    QMutexLocker writeLocker(&_writeLock);
    _socket.reset();
}

void WorkerClient::run()
{
    log(QStringLiteral("Connecting"));
    emit status(Connecting);

    std::unique_ptr<TcpSocket> socket = connectSocket();
    if (!socket) {
        emit status(Disconnected);
        return;
    }
    {
        // A new connection starts a new login.
        QMutexLocker locker(&_lock);
        _challenge.clear();
        _pendingPassword.clear();
    }
    {
        QMutexLocker writeLocker(&_writeLock);
        _socket = std::move(socket);
        _writeFailed = false;
    }
    emit status(Connected);

    // Only this thread replaces or releases _socket, so it reads it unlocked.
    LockedByteSource source(_writeLock, *_socket);
    auto receiver = std::make_unique<MessageReceiver>(source);
    registerHandlers(*receiver);

    while (runningFlag()) {
        const platform::WaitResult ready =
            platform::waitReadable(_socket->handle(), SELECT_TIMEOUT_MS);
        if (ready == platform::WaitResult::Failed) {
            const int code = platform::lastError();
            log(QStringLiteral("Socket error"));
            emit error(tr("Socket error."));
            qCDebug(lcClient) << code;
            break;
        }
        if (ready == platform::WaitResult::Ready && !processIncoming(*receiver)) {
            log(QStringLiteral("Error in processIncoming"));
            break;
        }
    }

    log(QStringLiteral("Drop connection"));
    releaseSocket();
    emit status(Disconnected);
    receiver.reset();
}

bool WorkerClient::processIncoming(MessageReceiver &receiver)
{
    switch (receiver.receive()) {
    case ReceiveResult::Dispatched:
    case ReceiveResult::Incomplete:
        return true;
    case ReceiveResult::UnpackFailed:
        emit error(tr("Error unpacking data -- format error."));
        return true;
    case ReceiveResult::BadMagic:
        log(QStringLiteral("processIncoming: %1")
                .arg(QString::fromStdString(receiver.errorText())));
        return true;
    case ReceiveResult::ConnectionLost:
    case ReceiveResult::BadLength:
        break;
    }
    const int code = platform::lastError();
    log(QStringLiteral("processIncoming: %1").arg(QString::fromStdString(receiver.errorText())));
    emit error(tr("processIncoming: Socket error"));
    qCDebug(lcClient) << code;
    stop();
    return false;
}

WorkerClient::WriteResult WorkerClient::writePacket(const Message &message)
{
    const PackedMessage packet = message.pack();
    QMutexLocker writeLocker(&_writeLock);
    if (!_socket || !_socket->isOpen() || _writeFailed) {
        qCDebug(lcClient) << "No connection, request not sent:" << messageTypeName(message.type());
        return WriteResult::NoConnection;
    }
    // A packet is finished or the connection is given up: half a packet
    // followed by another would corrupt the stream.
    const QDeadlineTimer deadline(_writeCompletionTimeoutMs);
    uint32_t sent = 0;
    while (sent < packet.size) {
        const int result = _socket->write(packet.data.get() + sent, packet.size - sent);
        if (result > 0) {
            sent += static_cast<uint32_t>(result);
            continue;
        }
        if (result < 0 && _socket->wouldBlock()) {
            if (sent == 0)
                return WriteResult::Dropped;
            qCDebug(lcClient) << "Partial write:" << sent << "of" << packet.size
                              << "bytes, waiting to send the rest";
            // A wait cut short by a signal goes round again; the deadline ends it.
            const int remaining = static_cast<int>(deadline.remainingTime());
            if (remaining > 0 && platform::waitWritable(_socket->handle(), remaining) !=
                                     platform::WaitResult::Failed)
                continue;
        }
        _writeFailed = true;
        return WriteResult::Failed;
    }
    return WriteResult::Sent;
}

void WorkerClient::reportWriteFailure()
{
    emit error(WRITE_FAILED);
    stop();
}

void WorkerClient::sendMessage(const Message &message)
{
    if (writePacket(message) == WriteResult::Failed)
        reportWriteFailure();
}

void WorkerClient::sendKeepalive()
{
    sendMessage(Message(code(MessageType::KEEPALIVE)));
}

void WorkerClient::joinCluster(uint32_t cluster)
{
    QMutexLocker locker(&_lock);
    _log.write(QStringLiteral("Join cluster %1").arg(cluster));
    Message request(code(MessageType::JOIN_CLUSTER));
    request.setU32("cluster", cluster);
    const WriteResult result = writePacket(request);
    locker.unlock();
    if (result == WriteResult::Failed)
        reportWriteFailure();
}

void WorkerClient::requestClusterInvites()
{
    sendMessage(Message(code(MessageType::CLUSTER_INVITES)));
}

void WorkerClient::answerClusterInvites(bool accept)
{
    Message request(code(MessageType::CLUSTER_INVITES_ACT));
    request.setI8("act", accept ? 1 : 0);
    sendMessage(request);
}

void WorkerClient::requestClusterUsers()
{
    sendMessage(Message(code(MessageType::CLUSTER_USERS)));
}

void WorkerClient::removeClusterUser(int32_t user)
{
    Message request(code(MessageType::CLUSTER_USER_REMOVE));
    request.setI32("user", user);
    sendMessage(request);
}

void WorkerClient::updateClusterUser(int32_t user, cluster_security_level sec)
{
    Message request(code(MessageType::CLUSTER_USER_UPDATE));
    request.setI32("user", user);
    request.setI8("sec", static_cast<int8_t>(sec));
    sendMessage(request);
}

void WorkerClient::requestClusterUserRadios(int32_t user)
{
    Message request(code(MessageType::CLUSTER_USER_RADIOS));
    request.setI32("user", user);
    sendMessage(request);
}

void WorkerClient::setClusterUserRadio(int32_t cmd, int32_t user, int32_t radio)
{
    Message request(code(MessageType::CLUSTER_USER_RADIO_SEC));
    request.setI32("user", user);
    request.setI32("radio", radio);
    request.setI32("cmd", cmd);
    sendMessage(request);
}

void WorkerClient::resetPassword(int32_t user)
{
    Message request(code(MessageType::RESET_PW));
    request.setI32("user", user);
    sendMessage(request);
}

void WorkerClient::sendPasswordChange(const QString &oldPassword, const QString &newPassword)
{
    QByteArray challenge;
    QString user;
    {
        QMutexLocker locker(&_lock);
        challenge = _challenge;
        user = _user;
    }
    if (challenge.isEmpty()) {
        emit message(tr("The password cannot be changed now. Please log in again."));
        return;
    }
    if (!isLatin1(newPassword)) {
        emit message(tr("The new password may only contain Latin letters, digits and symbols."));
        return;
    }
    const std::optional<QByteArray> oldKey = passwordKey(user, oldPassword);
    const std::optional<QByteArray> newKey = passwordKey(user, newPassword);
    if (!oldKey || !newKey)
        return;
    const QByteArray proof = passwordProof(*oldKey, challenge);
    Message request(code(MessageType::CHANGE_PW));
    request.setBlob("1", proof.constData(), static_cast<uint32_t>(proof.size()));
    request.setBlob("2", newKey->constData(), static_cast<uint32_t>(newKey->size()));
    {
        QMutexLocker locker(&_lock);
        _pendingPassword = newPassword;
    }
    sendMessage(request);
}

void WorkerClient::checkUserExists(const QString &email)
{
    Message request(code(MessageType::USER_EXISTS));
    request.setString("email", toUtf8(email.toLower()));
    sendMessage(request);
}

void WorkerClient::registerUser(const user_t &user)
{
    Message request(code(MessageType::USER_JOIN_CLUSTER));
    request.setI8("a", user.admin ? 1 : 0);
    request.setString("n", user.name);
    request.setString("e", user.email);
    sendMessage(request);
}

void WorkerClient::addClusterUser(int32_t user, int32_t level)
{
    Message request(code(MessageType::USER_ADD));
    request.setI32("user", user);
    request.setI32("_", level);
    sendMessage(request);
}

void WorkerClient::registerHandlers(MessageReceiver &receiver)
{
    using Handler = void (WorkerClient::*)(const Message &);
    static const struct
    {
        MessageType type;
        Handler handler;
    } table[] = {
        {MessageType::ACK, &WorkerClient::onAck},
        {MessageType::FUCK_YOU, &WorkerClient::onNotAllowed},
        {MessageType::FAILED, &WorkerClient::onFailed},
        {MessageType::VERSION, &WorkerClient::onVersion},
        {MessageType::CHANGE_PW, &WorkerClient::onChangePassword},
        {MessageType::RESET_PW, &WorkerClient::onResetPassword},
        {MessageType::GOODBYE, &WorkerClient::onGoodbye},
        {MessageType::NO_CLUSTER, &WorkerClient::onNoCluster},
        {MessageType::CLUSTER_INVITES, &WorkerClient::onClusterInvites},
        {MessageType::CLUSTER_LIST, &WorkerClient::onClusterList},
        {MessageType::CLUSTER_NOT_FOUND, &WorkerClient::onClusterNotFound},
        {MessageType::CLUSTER_NOT_YOURS, &WorkerClient::onClusterNotYours},
        {MessageType::CLUSTER_FULL, &WorkerClient::onClusterFull},
        {MessageType::CLUSTER_RADIOS, &WorkerClient::onClusterRadios},
        {MessageType::CLUSTER_USERS, &WorkerClient::onClusterUsers},
        {MessageType::CLUSTER_USER_REMOVE, &WorkerClient::onClusterUserRemove},
        {MessageType::CLUSTER_USER_UPDATE, &WorkerClient::onClusterUserUpdate},
        {MessageType::CLUSTER_USER_RADIOS, &WorkerClient::onClusterUserRadios},
        {MessageType::CLUSTER_USER_RADIO_SEC, &WorkerClient::onClusterUserRadioSec},
        {MessageType::TELEMETRY, &WorkerClient::onTelemetry},
        {MessageType::KEEPALIVE, &WorkerClient::onKeepalive},
        {MessageType::USER_EXISTS, &WorkerClient::onUserExists},
        {MessageType::USER_JOIN_CLUSTER, &WorkerClient::onUserJoinCluster},
        {MessageType::ADMIN, &WorkerClient::onAdmin},
    };
    for (const auto &entry : table)
        receiver.setHandler(code(entry.type), this, entry.handler);
}

std::optional<Message> WorkerClient::buildAuthenticate(const QByteArray &challenge) const
{
    QString user;
    QString password;
    {
        QMutexLocker locker(&_lock);
        user = _user;
        password = _password;
    }
    const std::optional<QByteArray> key = passwordKey(user, password);
    if (!key)
        return std::nullopt;
    const QByteArray proof = passwordProof(*key, challenge);
    Message authenticate(code(MessageType::AUTHENTICATE));
    authenticate.setString("1", user.toLatin1().toStdString());
    authenticate.setBlob("1", proof.constData(), static_cast<uint32_t>(proof.size()));
    return authenticate;
}

void WorkerClient::discardChallenge()
{
    QMutexLocker locker(&_lock);
    _challenge.clear();
}

void WorkerClient::onAck(const Message &m)
{
    emit ack(m.getU32("what"));
}

void WorkerClient::onNotAllowed(const Message &m)
{
    emit notAllowed(m.getU32("what"));
}

void WorkerClient::onFailed(const Message &m)
{
    emit requestFailed(m.getU32("what"), fromUtf8(m.getString("msg")));
}

void WorkerClient::onVersion(const Message &m)
{
    if (!m.hasU32("version") || !m.hasBlob("_")) {
        emit error(tr("Failed to get authentication information from the service."));
        return;
    }
    if (m.getU32("version") != PROTOCOL_VERSION) {
        QString address;
        {
            QMutexLocker locker(&_lock);
            address = _downloadAddress;
        }
        emit error(tr("Client is out of date. Please download the latest version on ") + address);
        return;
    }
    const BlobView blob = m.getBlob("_");
    if (blob.length != CHALLENGE_SIZE) {
        emit error(tr("Invalid authentication message received."));
        return;
    }
    const QByteArray challenge(reinterpret_cast<const char *>(blob.data), CHALLENGE_SIZE);
    {
        QMutexLocker locker(&_lock);
        if (_challenge.isEmpty())
            _challenge = challenge;
    }
    if (const std::optional<Message> authenticate = buildAuthenticate(challenge))
        sendMessage(*authenticate);
}

void WorkerClient::onChangePassword(const Message &m)
{
    QString password;
    {
        QMutexLocker locker(&_lock);
        if (m.hasU32("what") && !_pendingPassword.isEmpty()) {
            _password = _pendingPassword;
            _pendingPassword.clear();
        }
        password = _password;
    }
    if (m.hasU32("what"))
        emit changedPassword();
    else
        emit changePassword(password);
}

void WorkerClient::onResetPassword(const Message &m)
{
    if (m.hasI32("1") && m.hasString("1"))
        emit passwordReset(m.getI32("1"), fromUtf8(m.getString("1")));
    else
        emit message(tr("Password reset, but the server sent a malformed response. Contact system "
                        "administrator."));
}

void WorkerClient::onGoodbye(const Message &)
{
    discardChallenge();
    emit authenticationFailed();
}

void WorkerClient::onNoCluster(const Message &)
{
    discardChallenge();
    emit authenticationNoCluster();
}

void WorkerClient::onClusterInvites(const Message &m)
{
    const int32_t count = m.getI32("count");
    if (!m.hasI32("count") || (count > 0 && !m.hasSharedBytes("clusters"))) {
        emit requestFailed(code(MessageType::CLUSTER_INVITES), tr("Malformed server response"));
        return;
    }
    if (count <= 0)
        emit clusterInvites(ClusterVector_t());
    else
        emit clusterInvites(decodeClusters(m.getSharedBytes("clusters")));
}

void WorkerClient::onClusterList(const Message &m)
{
    discardChallenge();
    if (!m.hasSharedBytes("clusters")) {
        emit authenticationNoCluster();
        return;
    }
    ClusterVector_t list = decodeClusters(m.getSharedBytes("clusters"));
    {
        QMutexLocker locker(&_lock);
        _clusters = std::move(list);
    }
    emit authenticationClusters();
}

void WorkerClient::onClusterNotFound(const Message &)
{
    emit clusterNotFound();
}

void WorkerClient::onClusterNotYours(const Message &)
{
    emit clusterNotYours();
}

void WorkerClient::onClusterFull(const Message &)
{
    emit clusterFull();
}

void WorkerClient::onClusterRadios(const Message &m)
{
    if (!m.hasI32List("radios") || !m.hasI32("sec")) {
        qCDebug(lcClient) << "Received radio list that has no radios.";
        return;
    }
    emit clusterJoined(m.getI32List("radios"),
                       static_cast<cluster_security_level>(m.getI32("sec")));
}

void WorkerClient::onClusterUsers(const Message &m)
{
    if (!m.hasI32("me") || (!m.hasSharedBytes("users") && !m.hasSharedBytes("invites"))) {
        emit requestFailed(code(MessageType::CLUSTER_USERS), tr("Malformed server response"));
        return;
    }
    emit clusterUsers(m.getI32("me"), decodeClusterUsers(m.getSharedBytes("users")),
                      decodeClusterUsers(m.getSharedBytes("invites")));
}

void WorkerClient::onClusterUserRemove(const Message &m)
{
    if (!m.hasU32("what")) {
        emit requestFailed(code(MessageType::CLUSTER_USER_REMOVE), tr("Malformed server response"));
        return;
    }
    emit clusterUserRemoved(static_cast<int32_t>(m.getU32("what")));
}

void WorkerClient::onClusterUserUpdate(const Message &m)
{
    const uint32_t what = code(MessageType::CLUSTER_USER_UPDATE);
    if (!m.hasI32("user") || !m.hasI8("sec")) {
        emit requestFailed(what, tr("Malfored server response"));
        return;
    }
    const int8_t sec = m.getI8("sec");
    if (sec < SecurityNormal || sec > SecuritySupervisor) {
        emit requestFailed(what, tr("Invalid security response from server."));
        return;
    }
    emit clusterUserUpdated(m.getI32("user"), static_cast<cluster_security_level>(sec));
}

void WorkerClient::onClusterUserRadios(const Message &m)
{
    if (!m.hasI32("user") || !m.hasString("name") || !m.hasI32("all_cnt") ||
        !m.hasI32("user_cnt")) {
        emit requestFailed(code(MessageType::CLUSTER_USER_RADIOS), tr("Malformed server response"));
        return;
    }
    emit clusterUserRadios(m.getI32("user"), fromUtf8(m.getString("name")), m.getI32List("all"),
                           m.getI32List("user"));
}

void WorkerClient::onClusterUserRadioSec(const Message &m)
{
    if (!m.hasI32("user") || !m.hasI32("radio") || !m.hasI32("cmd")) {
        emit requestFailed(code(MessageType::CLUSTER_USER_RADIO_SEC),
                           tr("Malformed server response"));
        return;
    }
    const int32_t cmd = m.getI32("cmd");
    if (cmd == RADIO_ASSIGN)
        emit clusterUserRadioAssigned(m.getI32("user"), m.getI32("radio"));
    else if (cmd == RADIO_UNASSIGN)
        emit clusterUserRadioUnassigned(m.getI32("user"), m.getI32("radio"));
}

void WorkerClient::onTelemetry(const Message &m)
{
    if (!m.hasI32("radio") || !m.hasString("data")) {
        qCDebug(lcClient) << "Received telemetry message with no telemetry.";
        return;
    }
    const int32_t serial = m.getI32("radio");
    std::string data = m.getString("data");
    countTraffic(serial, static_cast<uint32_t>(data.size()));
    emit telemetry(serial, std::move(data));
}

void WorkerClient::onKeepalive(const Message &)
{
    qCDebug(lcClient) << "KEEP ALIVE";
    emit keepaliveReceived();
}

void WorkerClient::onUserExists(const Message &m)
{
    if (!m.hasI32("user") || !m.hasString("email")) {
        emit message(tr("Malformed server response."));
        return;
    }
    emit clusterUserExists(fromUtf8(m.getString("email")), m.getI32("user"));
}

void WorkerClient::onUserJoinCluster(const Message &m)
{
    if (!m.hasSharedBytes("_") || !m.hasString("_")) {
        emit message(tr("User add, but server sent a corrupt response."));
        return;
    }
    const SharedBytes_t bytes = m.getSharedBytes("_");
    RecordReader reader(bytes ? bytes->data() : nullptr,
                        bytes ? static_cast<uint32_t>(bytes->size()) : 0);
    user_t user;
    if (!decode(reader, user)) {
        emit message(tr("User added, but failed to decode server respone."));
        return;
    }
    emit userAddResponse(user, fromUtf8(m.getString("_")));
}

void WorkerClient::onAdmin(const Message &)
{
    discardChallenge();
    emit admin();
}

} // namespace kv
