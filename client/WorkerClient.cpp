/*
 * Runs a session with the service on a worker thread and turns its messages into Qt signals.
 * launch() starts run(), which opens the connection and serves it until a stop or an error;
 * received messages go through the handler table to the handlers, and requests go through
 * sendMessage() into the connection's queue. _lock guards the running flag, the log, the cluster
 * list and the download address, while _threadLock and its condition tell wait() when the thread
 * has ended. The run's number goes out with the status, error and connectionFailed signals, so
 * listeners can tell runs apart.
 */
#include "WorkerClient.h"

#include "ClientLog.h"
#include "LoginCrypto.h"
#include "MessageReceiver.h"
#include "MessageType.h"

#include <QMutexLocker>

#include <memory>
#include <optional>

namespace kv {

namespace {

const QString WRITE_FAILED = QStringLiteral("Failed to write to the server.");

QString fromUtf8(const std::string &bytes)
{
    // The length comes from the string, so zero bytes inside the text do not cut it short.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toUtf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

WorkerClient::WorkerClient(QObject *parent)
    : QObject(parent), _log(QLatin1String(LOG_FILE)),
      _intake([this](const QString &text) { log(text); })
{
    // Qt needs these registrations to carry the types in queued signals from the worker thread to
    // objects of another thread.
    qRegisterMetaType<kv::WorkerClient::Status>("kv::WorkerClient::Status");
    qRegisterMetaType<kv::ConnectionCause>("kv::ConnectionCause");
    _log.open();
}

WorkerClient::~WorkerClient()
{
    // The worker uses the members of this object, so it must be gone before they are. The wait
    // also joins the thread; destroying a joinable std::thread would end the program.
    stop();
    wait();
    _connection.close();
    forgetCredentials();
}

void WorkerClient::setServiceEndpoint(const QString &host, uint16_t port)
{
    _connection.setEndpoint(host, port);
}

void WorkerClient::setDownloadAddress(const QString &address)
{
    QMutexLocker locker(&_lock);
    _downloadAddress = address;
}

void WorkerClient::setWriteCompletionTimeout(int ms)
{
    _connection.setWriteCompletionTimeout(ms);
}

void WorkerClient::setConnectTimeout(int ms)
{
    _connection.setConnectTimeout(ms);
}

bool WorkerClient::start(const QString &user, const QString &password, TelemetrySink *sink)
{
    // launch() calls this function under _lock and after waiting for the previous thread, so the
    // credentials and the sink are not replaced under a worker that still uses them.
    return launch(
        [&] {
            _login.setCredentials(user, password);
            _intake.setSink(sink);
            return true;
        },
        QStringLiteral("Connect"));
}

void WorkerClient::forgetCredentials()
{
    _login.forget();
}

bool WorkerClient::reconnect()
{
    // Goes on with the stored credentials and the sink of the last start(); false when no
    // credentials are held or _running is still set.
    return launch([this] { return _login.hasCredentials(); }, QStringLiteral("Reconnect"));
}

// Starts a run under the lock. A previous run that is still returning (its
// flag already cleared) is waited for outside the lock, which it may need.
bool WorkerClient::launch(const std::function<bool()> &prepare, const QString &logLine)
{
    QMutexLocker locker(&_lock);
    if (_running)
        return false;
    if (_thread.joinable()) {
        locker.unlock();
        wait();
        locker.relock();
        // Checked again because another caller may have started a run while the lock was released.
        if (_running)
            return false;
    }
    if (!prepare())
        return false;
    _running = true;
    // Raised before the thread starts, since run() puts the number into its first signal.
    ++_run;
    // Wake-ups of a run that has ended must not cut the new one short.
    _connection.clearWakes();
    {
        const std::lock_guard<std::mutex> threadLock(_threadLock);
        // Set before the thread exists: isRunning() and wait() see the run at once, and a run that
        // ends quickly cannot have its false overwritten by this true.
        _threadRunning = true;
    }
    _thread = std::thread([this] {
        run();
        // Comes after run() has returned, so a waiter that sees the flag cleared has only a short
        // join left.
        const std::lock_guard<std::mutex> threadLock(_threadLock);
        _threadRunning = false;
        _threadEnded.notify_all();
    });
    _log.write(logLine);
    return true;
}

bool WorkerClient::isRunning() const
{
    const std::lock_guard<std::mutex> threadLock(_threadLock);
    return _threadRunning;
}

bool WorkerClient::wait(int timeoutMs)
{
    // A negative timeout waits without limit, 0 only checks, and false leaves the thread unjoined.
    // The worker thread itself must not call this without a timeout, since the flag is cleared
    // only after run() returns.
    std::unique_lock<std::mutex> threadLock(_threadLock);
    const auto ended = [this] { return !_threadRunning; };
    if (timeoutMs < 0)
        _threadEnded.wait(threadLock, ended);
    else if (!_threadEnded.wait_for(threadLock, std::chrono::milliseconds(timeoutMs), ended))
        return false;
    threadLock.unlock();
    if (_thread.joinable())
        _thread.join();
    return true;
}

// Only asks for the end and does not wait for it; wait() does that. Flag and wake-up change under
// the lock that launch() holds while it sets the flag and clears old wake-ups, so a stop falls
// wholly before or wholly after a launch and cannot lose just its wake-up. The worker calls this
// too, when a read or a write fails.
void WorkerClient::stop()
{
    QMutexLocker locker(&_lock);
    _log.write(QStringLiteral("Stop client"));
    _running = false;
    _connection.wake();
}

bool WorkerClient::runningFlag() const
{
    QMutexLocker locker(&_lock);
    return _running;
}

// Code that already holds _lock must write to _log directly, as launch() and stop() do: the mutex
// is not recursive, and a call from there would block for good.
void WorkerClient::log(const QString &text)
{
    QMutexLocker locker(&_lock);
    _log.write(text);
}

ClusterVector_t WorkerClient::clusters() const
{
    QMutexLocker locker(&_lock);
    // Returns a copy made under the lock, as onClusterList() may replace the list from the worker
    // thread at any time.
    return _clusters;
}

TrafficMap WorkerClient::takeTraffic()
{
    return _intake.takeTraffic();
}

void WorkerClient::run()
{
    log(QStringLiteral("Connecting"));
    emit status(Connecting, _run);

    std::string failure;
    ConnectionCause cause = ConnectionCause::SocketFailed;
    if (!_connection.open(failure, cause)) {
        // A stop() that ended the attempt is no failure to report.
        if (!failure.empty()) {
            fail(QString::fromStdString(failure), cause);
        }
        _intake.runEnded();
        emit status(Disconnected, _run);
        return;
    }
    _login.beginLogin();
    // Bad packets of the previous connection must not count against this one.
    _badMagicRun = 0;
    emit status(Connected, _run);

    // Made anew for each connection, so no half-received packet is carried over from the last one.
    auto receiver = std::make_unique<MessageReceiver>(_connection.source());
    registerHandlers(*receiver);
    // The worker spends the session in this call. The first function lets it notice a stop(), the
    // second takes in what has arrived and returns false once the stream is given up.
    switch (_connection.serve([this] { return runningFlag(); },
                              [&] { return receiveBuffered(*receiver); })) {
    case WorkerConnection::End::Stopped:
        break;
    case WorkerConnection::End::WaitFailed: {
        // Read first, because logging and the slots called by fail() may change the last error.
        const int code = platform::lastError();
        log(QStringLiteral("Socket error"));
        fail(tr("Socket error."), ConnectionCause::SocketFailed);
        qCDebug(lcClient) << code;
        break;
    }
    case WorkerConnection::End::ReadFailed:
        // When receiveBuffered() returns false, processIncoming() has already emitted the error,
        // so only a log line is added here.
        log(QStringLiteral("Error in processIncoming"));
        break;
    case WorkerConnection::End::WriteFailed:
        reportWriteFailure();
        break;
    }

    log(QStringLiteral("Drop connection"));
    _connection.close();
    // Comes before the status signal, so that a listener told of Disconnected finds the last
    // telemetry handed on and the sink closed.
    _intake.runEnded();
    emit status(Disconnected, _run);
    receiver.reset();
}

bool WorkerClient::receiveBuffered(MessageReceiver &receiver)
{
    bool open = true;
    // One read can bring several packets. Those already buffered must be handled now, since
    // waiting on the socket would not report bytes that have been read out of it.
    do
        open = processIncoming(receiver);
    while (open && receiver.hasBufferedPacket());
    // Ends the burst: ten telemetry packets read together reach the sink as one batch of ten,
    // unless another kind of message among them handed some on earlier. It also runs after a
    // failed read, so packets collected before the failure are not held back.
    _intake.handOn();
    return open;
}

bool WorkerClient::processIncoming(MessageReceiver &receiver)
{
    const ReceiveResult result = receiver.receive();
    // Either result shows the receiver in step with the stream, so only bad packets in a row add
    // up. Incomplete leaves the count as it is.
    if (result == ReceiveResult::Dispatched || result == ReceiveResult::UnpackFailed)
        _badMagicRun = 0;
    switch (result) {
    case ReceiveResult::Dispatched:
    case ReceiveResult::Incomplete:
        return true;
    case ReceiveResult::UnpackFailed:
        // Listeners hear of the error, but the connection is kept and the next packet is read.
        fail(tr("Error unpacking data -- format error."), ConnectionCause::Garbled);
        return true;
    case ReceiveResult::BadMagic: {
        // Writes to _log directly, as log() would take the same lock again. The block ends the
        // lock before fail() and stop() can be reached.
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
    // Taken before the log write and the signals, which could change it.
    const int code = platform::lastError();
    log(QStringLiteral("processIncoming: %1").arg(QString::fromStdString(receiver.errorText())));
    fail(tr("processIncoming: Socket error"), result == ReceiveResult::ConnectionLost
                                                  ? ConnectionCause::Closed
                                                  : ConnectionCause::Garbled);
    qCDebug(lcClient) << code;
    stop();
    return false;
}

// Must be called without _lock held: a directly connected slot runs inside the emit and may call
// methods that take it.
void WorkerClient::fail(const QString &text, ConnectionCause cause)
{
    emit error(text, _run);
    emit connectionFailed(cause, _run);
}

void WorkerClient::reportWriteFailure()
{
    fail(WRITE_FAILED, ConnectionCause::SendFailed);
    stop();
}

void WorkerClient::sendMessage(Message &message)
{
    // Packed before the blobs are wiped. The wipe changes the caller's object, so a message is
    // meant to be sent once.
    PackedMessage packet = message.pack();
    message.wipeBlobs();
    // Queued means accepted, not yet sent. The other two outcomes leave only a debug line: the
    // caller gets neither a result nor a signal, and must not count on an answer.
    switch (_connection.queue(std::move(packet))) {
    case WorkerConnection::Queued::Queued:
        break;
    case WorkerConnection::Queued::Dropped:
        qCDebug(lcClient) << "Too much waits for room, request dropped:"
                          << messageTypeName(message.type());
        break;
    case WorkerConnection::Queued::NoConnection:
        qCDebug(lcClient) << "No connection, request not sent:" << messageTypeName(message.type());
        break;
    }
}

void WorkerClient::sendKeepalive()
{
    Message request(code(MessageType::KEEPALIVE));
    sendMessage(request);
}

void WorkerClient::joinCluster(uint32_t cluster)
{
    log(QStringLiteral("Join cluster %1").arg(cluster));
    Message request(code(MessageType::JOIN_CLUSTER));
    request.setU32("cluster", cluster);
    sendMessage(request);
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
    // Narrowed to the one-byte field in which onClusterUserUpdate() also expects the level.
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
    // Read only after the verdict Built; with the other verdicts nothing is sent.
    std::optional<Message> request;
    switch (_login.buildPasswordChange(oldPassword, newPassword, request)) {
    case LoginHandshake::ChangeVerdict::Built:
        sendMessage(*request);
        break;
    case LoginHandshake::ChangeVerdict::NoChallenge:
        emit message(tr("The password cannot be changed now. Please log in again."));
        break;
    case LoginHandshake::ChangeVerdict::NotLatin1:
        emit message(tr("The new password may only contain Latin letters, digits and symbols."));
        break;
    case LoginHandshake::ChangeVerdict::KeyFailed:
        break;
    }
}

void WorkerClient::checkUserExists(const QString &email)
{
    Message request(code(MessageType::USER_EXISTS));
    // Lower case makes the question independent of how the address was typed: capitals and small
    // letters ask for the same user.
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
    // Built once and shared by all runs: it holds member pointers but no object, and each new
    // receiver is bound to this object in the loop below.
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
        // Telemetry is exempt from the hand-over, which would otherwise cut it into batches of
        // one. For T1, T2, ACK the sink gets T1 and T2 together, and only then is ack emitted.
        if (entry.type == MessageType::TELEMETRY)
            receiver.setHandler(code(entry.type), this, handler);
        else
            receiver.setHandler(code(entry.type), [this, handler](const Message &m) {
                _intake.handOn();
                (this->*handler)(m);
            });
    }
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
    std::optional<Message> authenticate;
    switch (_login.answerVersion(m, authenticate)) {
    case LoginHandshake::VersionVerdict::Accepted:
        // A key that could not be derived sends nothing.
        if (authenticate)
            sendMessage(*authenticate);
        break;
    case LoginHandshake::VersionVerdict::MissingFields:
        // Reports the fault without stopping the run; the same holds for a bad challenge.
        fail(tr("Failed to get authentication information from the service."),
             ConnectionCause::Garbled);
        break;
    case LoginHandshake::VersionVerdict::OutOfDate: {
        QString address;
        {
            // The address is copied out so that the lock is free during the emits, where a slot
            // may call back into this object.
            QMutexLocker locker(&_lock);
            address = _downloadAddress;
        }
        emit versionRefused(address);
        // Does not go through fail(): versionRefused() takes the place of connectionFailed() here,
        // so a listener to that signal alone hears nothing of an outdated client.
        emit error(tr("Client is out of date. Please download the latest version on ") + address,
                   _run);
        break;
    }
    case LoginHandshake::VersionVerdict::BadChallenge:
        fail(tr("Invalid authentication message received."), ConnectionCause::Garbled);
        break;
    }
}

void WorkerClient::onChangePassword(const Message &m)
{
    // One message type has two meanings: with "what" it confirms a change, without it a change is
    // asked for. The login object is told of both.
    const bool confirmed = m.hasU32("what");
    const QString password = _login.answerPasswordChange(confirmed);
    if (confirmed)
        emit changedPassword();
    else
        emit changePassword(password);
}

void WorkerClient::onResetPassword(const Message &m)
{
    // Fields are looked up by type as well as by name, so the key "1" can hold a number and a text
    // side by side, and both must be there.
    if (m.hasI32("1") && m.hasString("1"))
        emit passwordReset(m.getI32("1"), fromUtf8(m.getString("1")));
    else
        emit message(
            tr("Password reset, but the server sent a malformed response. Contact your system "
               "administrator."));
}

void WorkerClient::onGoodbye(const Message &)
{
    // Passed on as a failed login; the run is not stopped from here.
    emit authenticationFailed();
}

void WorkerClient::onNoCluster(const Message &)
{
    emit authenticationNoCluster();
}

void WorkerClient::onClusterInvites(const Message &m)
{
    const int32_t count = m.getI32("count");
    // A missing count is caught first, so the value read above is then not used. A count of 0
    // needs no bytes and gives an empty list, while a count of 3 without bytes is malformed.
    if (!m.hasI32("count") || (count > 0 && !m.hasSharedBytes("clusters"))) {
        // Uses the signal of onFailed() with this request's own code, so listeners can treat a
        // malformed answer like a refused request.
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
    if (!m.hasSharedBytes("clusters")) {
        // A message without a list has the same effect as onNoCluster(), and the stored list is
        // left alone.
        emit authenticationNoCluster();
        return;
    }
    // Decoded before locking, so that callers of clusters() are not held up. The signal below
    // carries no list and must follow the store, or a slot that calls clusters() would get the old
    // one.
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
    const Int32List_t serials = m.getI32List("radios");
    // Comes before the signal, so the sink is open and the new team's radios are admitted by the
    // time listeners hear of the join.
    _intake.joined(serials);
    emit clusterJoined(serials, static_cast<cluster_security_level>(m.getI32("sec")));
}

void WorkerClient::onClusterUsers(const Message &m)
{
    // Either list may be absent but not both: an answer with users and no invites passes.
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
    // The request sent the number as a signed "user", but it comes back unsigned in "what", hence
    // the cast.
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
    // Checked before the cast, so that listeners get no level outside the range from
    // SecurityNormal to SecuritySupervisor.
    if (sec < SecurityNormal || sec > SecuritySupervisor) {
        emit requestFailed(what, tr("Invalid security level in the server's response."));
        return;
    }
    emit clusterUserUpdated(m.getI32("user"), static_cast<cluster_security_level>(sec));
}

void WorkerClient::onClusterUserRadios(const Message &m)
{
    // The counts are required but only looked for; the lists are passed on as they come.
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
    // A command other than these two emits nothing.
    const int32_t cmd = m.getI32("cmd");
    if (cmd == RadioCommand::ASSIGN)
        emit clusterUserRadioAssigned(m.getI32("user"), m.getI32("radio"));
    else if (cmd == RadioCommand::UNASSIGN)
        emit clusterUserRadioUnassigned(m.getI32("user"), m.getI32("radio"));
}

void WorkerClient::onTelemetry(const Message &m)
{
    if (!m.hasI32("radio") || !m.hasString("data")) {
        qCDebug(lcClient) << "Received telemetry message with no telemetry.";
        return;
    }
    // Only collected here. Whether the radio is admitted is decided in handOn(), at the end of the
    // burst, before another message or when the batch is full.
    _intake.collect(m.getI32("radio"), m.getString("data"));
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
    // Again one key for two fields of different type: the encoded user record and a text.
    if (!m.hasSharedBytes("_") || !m.hasString("_")) {
        emit message(tr("User added, but the server sent a corrupt response."));
        return;
    }
    // Held in a local variable because the reader gets only a raw pointer and a length, and the
    // bytes must live until decode() is done. A null pointer is read as zero bytes.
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
    emit admin();
}

} // namespace kv
