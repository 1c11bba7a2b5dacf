#include "WorkerClient.h"

#include "ClientLog.h"
#include "LockedByteSource.h"
#include "LoginCrypto.h"
#include "MessageReceiver.h"
#include "MessageType.h"
#include "SecureWipe.h"
#include "TcpSocket.h"

#include <QMutexLocker>

#include <algorithm>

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

WorkerClient::WorkerClient(QObject *parent)
    : QThread(parent), _connectTimeoutMs(TcpSocket::CONNECT_TIMEOUT_MS),
      _waker(std::make_unique<platform::Waker>()), _log(QLatin1String(LOG_FILE))
{
    qRegisterMetaType<kv::WorkerClient::Status>("kv::WorkerClient::Status");
    _log.open();
}

WorkerClient::~WorkerClient()
{
    stop();
    wait();
    // Qt's wait() is invisible to ThreadSanitizer; the lock that the thread
    // last released orders its work before the members go.
    releaseSocket();
    forgetCredentials();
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

void WorkerClient::setConnectTimeout(int ms)
{
    QMutexLocker locker(&_lock);
    _connectTimeoutMs = ms;
}

bool WorkerClient::start(const QString &user, const QString &password)
{
    return launch(
        [&] {
            const QString name = user.toLower();
            if (name != _user || password != _password) {
                wipe(_password);
                wipe(_passwordKey);
            }
            _user = name;
            _password = password;
            return true;
        },
        QStringLiteral("Connect"));
}

void WorkerClient::forgetCredentials()
{
    QMutexLocker locker(&_lock);
    wipe(_password);
    wipe(_passwordKey);
    wipe(_pendingPassword);
    wipe(_pendingKey);
    _user.clear();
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
    // Wake-ups of a run that has ended must not cut the new one short.
    _waker->clear();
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
    _waker->wake();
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

bool WorkerClient::admitTelemetry(int32_t serial)
{
    if (!_teamSerials.contains(serial) && !_extraSerials.contains(serial)) {
        if (_extraSerials.size() >= EXTRA_SERIAL_LIMIT) {
            if (!_extraLimitLogged) {
                _extraLimitLogged = true;
                _log.write(QStringLiteral("Telemetry of more than %1 radios outside the team: "
                                          "telemetry of further radios is dropped")
                               .arg(EXTRA_SERIAL_LIMIT));
            }
            if (_reportedDroppedSerials.size() < DROPPED_SERIAL_REPORT_LIMIT &&
                !_reportedDroppedSerials.contains(serial)) {
                _reportedDroppedSerials.insert(serial);
                qCDebug(lcClient) << "Telemetry dropped for radio" << serial;
            }
            return false;
        }
        _extraSerials.insert(serial);
    }
    return true;
}

void WorkerClient::setTelemetrySink(TelemetrySink *sink)
{
    QMutexLocker locker(&_lock);
    _telemetrySink = sink;
}

void WorkerClient::handOnTelemetry()
{
    if (_telemetryBatch.empty())
        return;
    TelemetrySink *sink = nullptr;
    {
        QMutexLocker locker(&_lock);
        // One clock reading for the batch: its packets arrived together.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto dropped = std::remove_if(
            _telemetryBatch.begin(), _telemetryBatch.end(),
            [this](const TelemetryPacket &packet) { return !admitTelemetry(packet.serial); });
        _telemetryBatch.erase(dropped, _telemetryBatch.end());
        for (const TelemetryPacket &packet : _telemetryBatch) {
            TrafficCounter &counter = _traffic[packet.serial];
            counter.lastRx = now;
            counter.bytes += static_cast<uint32_t>(packet.data.size());
            ++counter.packets;
        }
        sink = _telemetrySink;
    }
    if (sink && !_telemetryBatch.empty())
        sink->takeTelemetry(_telemetryBatch);
    _telemetryBatch.clear();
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
    int timeoutMs = 0;
    {
        QMutexLocker locker(&_lock);
        host = _host;
        port = _port;
        timeoutMs = _connectTimeoutMs;
    }
    auto socket = std::make_unique<TcpSocket>(host.toStdString(), port);
    if (!socket->connect(timeoutMs, _waker.get())) {
        // A stop() that ended the attempt is no failure to report.
        if (!socket->interrupted())
            emit error(QString::fromStdString(socket->errorText()));
        return nullptr;
    }
    socket->setNonBlocking();
    return socket;
}

void WorkerClient::releaseSocket()
{
    QMutexLocker writeLocker(&_writeLock);
    clearPendingWrite();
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
        wipe(_pendingPassword);
        wipe(_pendingKey);
    }
    _badMagicRun = 0;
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
        const bool writing = hasPendingWrite();
        int timeoutMs = SELECT_TIMEOUT_MS;
        if (writing) {
            QMutexLocker writeLocker(&_writeLock);
            timeoutMs = std::clamp(int(_pendingDeadline.remainingTime()), 0, SELECT_TIMEOUT_MS);
        }
        platform::Readiness ready;
        const platform::WaitResult waited = platform::waitFor(
            _socket->handle(), platform::Readiness{true, writing}, timeoutMs, _waker.get(), ready);
        if (waited == platform::WaitResult::Woken) {
            // A stop or a request handing over bytes: the loop looks again.
            _waker->clear();
            continue;
        }
        if (writing && !flushPendingWrite()) {
            reportWriteFailure();
            break;
        }
        if (waited == platform::WaitResult::Failed) {
            const int code = platform::lastError();
            log(QStringLiteral("Socket error"));
            emit error(tr("Socket error."));
            qCDebug(lcClient) << code;
            break;
        }
        if (waited == platform::WaitResult::Ready && ready.readable &&
            !receiveBuffered(*receiver)) {
            log(QStringLiteral("Error in processIncoming"));
            break;
        }
    }

    log(QStringLiteral("Drop connection"));
    releaseSocket();
    emit status(Disconnected);
    receiver.reset();
}

bool WorkerClient::receiveBuffered(MessageReceiver &receiver)
{
    bool open = true;
    do
        open = processIncoming(receiver);
    while (open && receiver.hasBufferedPacket());
    handOnTelemetry();
    return open;
}

bool WorkerClient::processIncoming(MessageReceiver &receiver)
{
    const ReceiveResult result = receiver.receive();
    if (result == ReceiveResult::Dispatched || result == ReceiveResult::UnpackFailed)
        _badMagicRun = 0;
    switch (result) {
    case ReceiveResult::Dispatched:
    case ReceiveResult::Incomplete:
        return true;
    case ReceiveResult::UnpackFailed:
        emit error(tr("Error unpacking data -- format error."));
        return true;
    case ReceiveResult::BadMagic: {
        QMutexLocker locker(&_lock);
        _log.writeRateLimited(QStringLiteral("processIncoming: %1")
                                  .arg(QString::fromStdString(receiver.errorText())));
    }
        // A stream that keeps failing has lost step for good.
        if (++_badMagicRun < BAD_MAGIC_LIMIT)
            return true;
        break;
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

WorkerClient::WriteResult WorkerClient::writePacket(Message &message)
{
    PackedMessage packet = message.pack();
    message.wipeBlobs();
    WriteResult result = WriteResult::Sent;
    QMutexLocker writeLocker(&_writeLock);
    if (!_socket || !_socket->isOpen() || _writeFailed) {
        qCDebug(lcClient) << "No connection, request not sent:" << messageTypeName(message.type());
        result = WriteResult::NoConnection;
    } else {
        // Bytes already waiting go first: a packet never overtakes another.
        uint32_t sent = 0;
        while (_pendingWrite.isEmpty() && sent < packet.size) {
            const int written = _socket->write(packet.data.get() + sent, packet.size - sent);
            if (written > 0) {
                sent += static_cast<uint32_t>(written);
            } else if (written < 0 && _socket->wouldBlock()) {
                break;
            } else {
                _writeFailed = true;
                result = WriteResult::Failed;
                break;
            }
        }
        if (result == WriteResult::Sent && sent < packet.size) {
            const qsizetype waiting = _pendingWrite.size() - _pendingOffset;
            // A packet that has begun is always finished: half of one
            // followed by another would corrupt the stream.
            if (sent == 0 && waiting + qsizetype(packet.size) > PENDING_WRITE_LIMIT) {
                qCDebug(lcClient) << "Too much waits for room, request dropped:"
                                  << messageTypeName(message.type());
                result = WriteResult::Dropped;
            } else {
                qCDebug(lcClient) << "Partial write:" << sent << "of" << packet.size
                                  << "bytes, the worker sends the rest";
                if (_pendingWrite.isEmpty())
                    _pendingDeadline.setRemainingTime(_writeCompletionTimeoutMs);
                _pendingWrite.append(reinterpret_cast<const char *>(packet.data.get()) + sent,
                                     qsizetype(packet.size - sent));
                _waker->wake();
            }
        }
    }
    writeLocker.unlock();
    packet.wipe();
    return result;
}

bool WorkerClient::hasPendingWrite()
{
    QMutexLocker writeLocker(&_writeLock);
    return !_pendingWrite.isEmpty();
}

bool WorkerClient::flushPendingWrite()
{
    QMutexLocker writeLocker(&_writeLock);
    // A socket that the reader closed on the peer's shutdown is the reader's to report.
    if (!_socket->isOpen()) {
        clearPendingWrite();
        return true;
    }
    while (_pendingOffset < _pendingWrite.size()) {
        const int written = _socket->write(
            reinterpret_cast<const uint8_t *>(_pendingWrite.constData()) + _pendingOffset,
            uint32_t(_pendingWrite.size() - _pendingOffset));
        if (written > 0) {
            _pendingOffset += written;
            _pendingDeadline.setRemainingTime(_writeCompletionTimeoutMs);
            continue;
        }
        if (written < 0 && _socket->wouldBlock() && !_pendingDeadline.hasExpired())
            return true;
        _writeFailed = true;
        clearPendingWrite();
        return false;
    }
    clearPendingWrite();
    return true;
}

void WorkerClient::clearPendingWrite()
{
    // Requests include the login proof and keys.
    wipe(_pendingWrite);
    _pendingOffset = 0;
}

void WorkerClient::reportWriteFailure()
{
    emit error(WRITE_FAILED);
    stop();
}

void WorkerClient::sendMessage(Message &message)
{
    if (writePacket(message) == WriteResult::Failed)
        reportWriteFailure();
}

void WorkerClient::sendKeepalive()
{
    Message request(code(MessageType::KEEPALIVE));
    sendMessage(request);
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
    Message request(code(MessageType::CLUSTER_INVITES));
    sendMessage(request);
}

void WorkerClient::answerClusterInvites(bool accept)
{
    Message request(code(MessageType::CLUSTER_INVITES_ACT));
    request.setI8("act", accept ? 1 : 0);
    sendMessage(request);
}

void WorkerClient::requestClusterUsers()
{
    Message request(code(MessageType::CLUSTER_USERS));
    sendMessage(request);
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
    std::optional<QByteArray> oldKey;
    {
        QMutexLocker locker(&_lock);
        challenge = _challenge;
        user = _user;
        if (oldPassword == _password && !_passwordKey.isEmpty())
            oldKey = _passwordKey;
    }
    if (challenge.isEmpty()) {
        emit message(tr("The password cannot be changed now. Please log in again."));
        return;
    }
    if (!isLatin1(newPassword)) {
        emit message(tr("The new password may only contain Latin letters, digits and symbols."));
        return;
    }
    if (!oldKey)
        oldKey = passwordKey(user, oldPassword);
    std::optional<QByteArray> newKey = passwordKey(user, newPassword);
    if (oldKey && newKey) {
        QByteArray proof = passwordProof(*oldKey, challenge);
        Message request(code(MessageType::CHANGE_PW));
        request.setBlob("1", proof.constData(), static_cast<uint32_t>(proof.size()));
        request.setBlob("2", newKey->constData(), static_cast<uint32_t>(newKey->size()));
        wipe(proof);
        {
            QMutexLocker locker(&_lock);
            wipe(_pendingPassword);
            wipe(_pendingKey);
            _pendingPassword = newPassword;
            _pendingKey = *newKey;
        }
        sendMessage(request);
    }
    // The copies shared with the stored key stay intact; these are wiped.
    if (oldKey)
        wipe(*oldKey);
    if (newKey)
        wipe(*newKey);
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
    // Telemetry collected so far is handed on before any other message is
    // handled, so that it never falls behind a later signal.
    for (const auto &entry : table) {
        const Handler handler = entry.handler;
        if (entry.type == MessageType::TELEMETRY)
            receiver.setHandler(code(entry.type), this, handler);
        else
            receiver.setHandler(code(entry.type), [this, handler](const Message &m) {
                handOnTelemetry();
                (this->*handler)(m);
            });
    }
}

std::optional<Message> WorkerClient::buildAuthenticate(const QByteArray &challenge)
{
    QString user;
    QString password;
    QByteArray key;
    {
        QMutexLocker locker(&_lock);
        user = _user;
        key = _passwordKey;
        if (key.isEmpty())
            password = _password;
    }
    if (key.isEmpty()) {
        // Derived outside the lock: it takes a while, and requests need the lock.
        std::optional<QByteArray> derived = passwordKey(user, password);
        if (!derived) {
            wipe(password);
            return std::nullopt;
        }
        key = std::move(*derived);
        QMutexLocker locker(&_lock);
        if (_passwordKey.isEmpty() && user == _user && password == _password)
            _passwordKey = key;
    }
    wipe(password);
    QByteArray proof = passwordProof(key, challenge);
    wipe(key);
    Message authenticate(code(MessageType::AUTHENTICATE));
    authenticate.setString("1", user.toLatin1().toStdString());
    authenticate.setBlob("1", proof.constData(), static_cast<uint32_t>(proof.size()));
    wipe(proof);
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
    if (std::optional<Message> authenticate = buildAuthenticate(challenge))
        sendMessage(*authenticate);
}

void WorkerClient::onChangePassword(const Message &m)
{
    QString password;
    {
        QMutexLocker locker(&_lock);
        if (m.hasU32("what") && !_pendingPassword.isEmpty()) {
            wipe(_password);
            wipe(_passwordKey);
            _password = std::move(_pendingPassword);
            _passwordKey = std::move(_pendingKey);
            _pendingPassword.clear();
            _pendingKey.clear();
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
        emit message(
            tr("Password reset, but the server sent a malformed response. Contact your system "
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
        emit requestFailed(code(MessageType::CLUSTER_INVITES), tr("Malformed server response."));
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
    Int32List_t serials = m.getI32List("radios");
    {
        // Each join starts the count of radios outside the team again.
        QMutexLocker locker(&_lock);
        _teamSerials = QSet<int32_t>(serials.cbegin(), serials.cend());
        _extraSerials.clear();
        _reportedDroppedSerials.clear();
        _extraLimitLogged = false;
    }
    emit clusterJoined(serials, static_cast<cluster_security_level>(m.getI32("sec")));
}

void WorkerClient::onClusterUsers(const Message &m)
{
    if (!m.hasI32("me") || (!m.hasSharedBytes("users") && !m.hasSharedBytes("invites"))) {
        emit requestFailed(code(MessageType::CLUSTER_USERS), tr("Malformed server response."));
        return;
    }
    emit clusterUsers(m.getI32("me"), decodeClusterUsers(m.getSharedBytes("users")),
                      decodeClusterUsers(m.getSharedBytes("invites")));
}

void WorkerClient::onClusterUserRemove(const Message &m)
{
    if (!m.hasU32("what")) {
        emit requestFailed(code(MessageType::CLUSTER_USER_REMOVE),
                           tr("Malformed server response."));
        return;
    }
    emit clusterUserRemoved(static_cast<int32_t>(m.getU32("what")));
}

void WorkerClient::onClusterUserUpdate(const Message &m)
{
    const uint32_t what = code(MessageType::CLUSTER_USER_UPDATE);
    if (!m.hasI32("user") || !m.hasI8("sec")) {
        emit requestFailed(what, tr("Malformed server response."));
        return;
    }
    const int8_t sec = m.getI8("sec");
    if (sec < SecurityNormal || sec > SecuritySupervisor) {
        emit requestFailed(what, tr("Invalid security level in the server's response."));
        return;
    }
    emit clusterUserUpdated(m.getI32("user"), static_cast<cluster_security_level>(sec));
}

void WorkerClient::onClusterUserRadios(const Message &m)
{
    if (!m.hasI32("user") || !m.hasString("name") || !m.hasI32("all_cnt") ||
        !m.hasI32("user_cnt")) {
        emit requestFailed(code(MessageType::CLUSTER_USER_RADIOS),
                           tr("Malformed server response."));
        return;
    }
    emit clusterUserRadios(m.getI32("user"), fromUtf8(m.getString("name")), m.getI32List("all"),
                           m.getI32List("user"));
}

void WorkerClient::onClusterUserRadioSec(const Message &m)
{
    if (!m.hasI32("user") || !m.hasI32("radio") || !m.hasI32("cmd")) {
        emit requestFailed(code(MessageType::CLUSTER_USER_RADIO_SEC),
                           tr("Malformed server response."));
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
    _telemetryBatch.push_back({m.getI32("radio"), m.getString("data")});
    if (_telemetryBatch.size() >= TELEMETRY_BATCH)
        handOnTelemetry();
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
        emit message(tr("User added, but the server sent a corrupt response."));
        return;
    }
    const SharedBytes_t bytes = m.getSharedBytes("_");
    RecordReader reader(bytes ? bytes->data() : nullptr,
                        bytes ? static_cast<uint32_t>(bytes->size()) : 0);
    user_t user;
    if (!decode(reader, user)) {
        emit message(tr("User added, but the server's response could not be decoded."));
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
