#include "UDPBroadcast.h"

#include "LogFile.h"
#include "RelayLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtCore/qtsan_impl.h>

#include <algorithm>
#include <iterator>

#ifndef _WIN32
#include <cerrno>
#endif

namespace kv {

namespace {

// Whether a send failed because the bound address is no longer the host's.
bool addressGone(int error)
{
#ifdef _WIN32
    return error == WSAEADDRNOTAVAIL || error == WSAENETDOWN;
#else
    return error == EADDRNOTAVAIL || error == EINVAL || error == ENETDOWN;
#endif
}

} // namespace

UDPBroadcast::UDPBroadcast(QObject *parent) : QThread(parent) {}

void UDPBroadcast::expectStart(bool expected)
{
    _startExpected.store(expected, std::memory_order_release);
}

void UDPBroadcast::takeTelemetry(TelemetryBatch &batch)
{
    // Packets of a join reach the worker before the join's start of this
    // thread: they wait for it.
    const bool running = isRunning();
    if (!running && !_startExpected.load(std::memory_order_acquire))
        return;
    QMutexLocker lock(&_queueLock);
    keepRelayable(batch);
    if (!running) {
        const size_t limit = std::min(HELD_LIMIT, _queueLimit);
        const size_t room = limit - std::min(limit, _queue.size());
        if (batch.size() > room)
            batch.erase(batch.begin() + qsizetype(room), batch.end());
    }
    // The sender takes the whole queue at once, so the wait is one send's.
    while (_queue.size() >= _queueLimit && isRunning() && !isInterruptionRequested())
        waitOn(_queueTaken, IDLE_PAUSE_MS);
    const bool wasEmpty = _queue.empty();
    size_t next = 0;
    if (wasEmpty && canSendNow()) {
        fillDatagrams(batch);
        next = sendDatagramsFrom(0, platform::SendMode::NoWait);
    }
    // The sender thread takes over from the first packet that did not go
    // out, with its failure lines, its rebinding and its waits for room.
    std::move(batch.begin() + qsizetype(next), batch.end(), std::back_inserter(_queue));
    const bool wake = wasEmpty && !_queue.empty();
    lock.unlock();
    // The sender waits only on an empty queue, and looks at it under the lock
    // before it waits: woken after the unlock, it finds the lock free.
    if (wake)
        _packetQueued.wakeOne();
}

void UDPBroadcast::keepRelayable(TelemetryBatch &batch)
{
    const auto unusable = std::remove_if(batch.begin(), batch.end(), [this](const auto &packet) {
        if (relayPortFor(packet.serial, _basePort))
            return false;
        if (_reportedSerials.size() < REPORTED_SERIALS_CAP &&
            !_reportedSerials.contains(packet.serial)) {
            _reportedSerials.insert(packet.serial);
            reportNoRelayPort(packet.serial, _basePort);
        }
        return true;
    });
    batch.erase(unusable, batch.end());
}

void UDPBroadcast::requestStop()
{
    requestInterruption();
    // The sender looks for the request under the lock before it waits.
    QMutexLocker lock(&_queueLock);
    _packetQueued.wakeAll();
    _queueTaken.wakeAll();
}

bool UDPBroadcast::canSendNow() const
{
    // _socket is looked at only while the sender thread is not sending.
    return !_sending && _socket != platform::NO_SOCKET &&
           _failingError.load(std::memory_order_relaxed) == 0 && !isInterruptionRequested();
}

QString UDPBroadcast::telemetryStatus() const
{
    if (!isRunning())
        return QCoreApplication::translate("kv::UDPBroadcast", "Down");
    const int error = failingError();
    if (error == 0)
        return QCoreApplication::translate("kv::UDPBroadcast", "Transmitting");
    const QString reason = error < 0 ? QCoreApplication::translate("kv::UDPBroadcast", "no socket")
                                     : QString::fromStdString(platform::errorText(error));
    return QCoreApplication::translate("kv::UDPBroadcast", "Failing: %1").arg(reason);
}

bool UDPBroadcast::hasQueuedPackets()
{
    QMutexLocker lock(&_queueLock);
    return !_queue.empty() || _sending;
}

void UDPBroadcast::run()
{
    _startExpected.store(false, std::memory_order_release);
    LogFile log{QLatin1String(LOG_FILE)};
    log.open();

    _local = sockaddr_in{};
    _local.sin_family = AF_INET;
    _local.sin_port = htons(_basePort);
    const bool addressParsed =
        inet_pton(AF_INET, _address.toLatin1().constData(), &_local.sin_addr) == 1;

    log.write(QStringLiteral("Starting logging"));
    // An address that is not dotted IPv4 can never be bound.
    if (!addressParsed) {
        log.write(QStringLiteral("Failed to bind to udp socket"));
        qCDebug(lcRelay) << "Failed to bind to UDP socket.";
        endRun();
        return;
    }
    const Bound bound = lockedBind();
    if (bound != Bound::Yes) {
        log.write(bound == Bound::NoSocket ? QStringLiteral("Failed to create udp socket")
                                           : QStringLiteral("Failed to bind to udp socket"));
        qCDebug(lcRelay) << "Failed to bind to UDP socket." << _bindError.load();
    }

    const unsigned long idlePauseMs = _idlePauseMs;
    QDeadlineTimer nextBind(REBIND_INTERVAL_MS);
    while (!isInterruptionRequested()) {
        if (_socket == platform::NO_SOCKET && nextBind.hasExpired()) {
            if (lockedBind() == Bound::Yes)
                log.write(QStringLiteral("Bound to udp socket again"));
            nextBind.setRemainingTime(REBIND_INTERVAL_MS);
        }
        {
            QMutexLocker lock(&_queueLock);
            _sending = false; // the last batch is out
            // The lock is held from finding the queue empty into the wait, so
            // a packet queued or a stop requested in between cannot be missed.
            if (_queue.empty() && !isInterruptionRequested()) {
                // Unbound, the sender wakes for its next bind.
                const unsigned long pause =
                    _socket == platform::NO_SOCKET
                        ? std::min(idlePauseMs, static_cast<unsigned long>(
                                                    std::max<qint64>(1, nextBind.remainingTime())))
                        : idlePauseMs;
                waitOn(_packetQueued, pause);
            }
            _taken.swap(_queue);
            _sending = !_taken.empty();
            if (_taken.size() >= _queueLimit)
                _queueTaken.wakeAll();
        }
        if (_taken.empty())
            continue;
        sendBatch(log);
        _taken.clear();
    }
    endRun();
}

void UDPBroadcast::endRun()
{
    QMutexLocker lock(&_queueLock);
    closeSocket();
    _sending = false;
    _queue.clear(); // what is still queued is dropped
    _queueTaken.wakeAll(); // a full queue is no longer waited for
}

UDPBroadcast::Bound UDPBroadcast::lockedBind()
{
    QMutexLocker lock(&_queueLock);
    return bindSocket();
}

UDPBroadcast::Bound UDPBroadcast::bindSocket()
{
    _bindError = 0;
    _socket = platform::openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (_socket == platform::NO_SOCKET) {
        _bindError = platform::lastError();
        return Bound::NoSocket;
    }
    if (::bind(_socket, reinterpret_cast<const sockaddr *>(&_local), sizeof(_local)) != 0) {
        _bindError = platform::lastError();
        closeSocket();
        return Bound::NoAddress;
    }
    return Bound::Yes;
}

void UDPBroadcast::closeSocket()
{
    if (_socket == platform::NO_SOCKET)
        return;
    platform::shutdownBoth(_socket);
    platform::closeSocket(_socket);
    _socket = platform::NO_SOCKET;
}

void UDPBroadcast::waitOn(QWaitCondition &condition, unsigned long milliseconds)
{
    // The wait gives the lock up and takes it back inside Qt's library, out of
    // the thread sanitizer's sight, while QMutex's inline code reports its own
    // lock and unlock: report these two as well (no-ops in other builds).
    QtTsan::mutexPreUnlock(&_queueLock, 0u);
    QtTsan::mutexPostUnlock(&_queueLock, 0u);
    condition.wait(&_queueLock, milliseconds);
    QtTsan::mutexPreLock(&_queueLock, 0u);
    QtTsan::mutexPostLock(&_queueLock, 0u, 0);
}

void UDPBroadcast::fillDatagrams(const TelemetryBatch &packets)
{
    sockaddr_in destination = _local;
    _datagrams.clear();
    for (const TelemetryPacket &packet : packets) {
        destination.sin_port = htons(static_cast<uint16_t>(_basePort + packet.serial));
        _datagrams.push_back({packet.data.data(), packet.data.size(), destination});
    }
}

size_t UDPBroadcast::sendDatagramsFrom(size_t from, platform::SendMode mode)
{
    size_t next = from;
    while (next < _datagrams.size()) {
        const long sent = platform::sendDatagrams(_socket, _datagrams.data() + next,
                                                  _datagrams.size() - next, mode);
        if (sent <= 0)
            break;
        for (long i = 0; i < sent; ++i)
            qCDebug(lcRelay) << "Sent";
        next += size_t(sent);
    }
    return next;
}

void UDPBroadcast::sendBatch(LogFile &log)
{
    if (_socket == platform::NO_SOCKET) {
        for (const TelemetryPacket &packet : _taken)
            sendFailed(packet, _bindError.load(), log);
        return;
    }
    fillDatagrams(_taken);
    size_t next = 0;
    while (next < _taken.size()) {
        const size_t sentUpTo = sendDatagramsFrom(next, platform::SendMode::Wait);
        if (sentUpTo > next) {
            next = sentUpTo;
            sendWorked(log);
            continue;
        }
        const int error = platform::lastError();
        sendFailed(_taken[next], error, log);
        ++next;
        if (addressGone(error)) {
            // The socket changes under the queue lock; see _sending.
            QMutexLocker lock(&_queueLock);
            closeSocket();
            _bindError = error;
            lock.unlock();
            for (; next < _taken.size(); ++next)
                sendFailed(_taken[next], error, log);
        }
    }
}

void UDPBroadcast::sendFailed(const TelemetryPacket &packet, int error, LogFile &log)
{
    _failedPackets.fetch_add(1, std::memory_order_relaxed);
    _failingError.store(error == 0 ? -1 : error, std::memory_order_relaxed);
    const quint64 key = quint64(uint32_t(packet.serial)) << 32 | uint32_t(error);
    if (_reportedFailures.contains(key) || _reportedFailures.size() >= REPORTED_FAILURES_CAP)
        return;
    _reportedFailures.insert(key);
    const uint16_t serial = static_cast<uint16_t>(packet.serial);
    log.write(QStringLiteral("Failed to transmit telemetry packet for radio %1 -> %2")
                  .arg(serial)
                  .arg(error));
    qCDebug(lcRelay) << "Failed to send data via UDP." << error;
}

void UDPBroadcast::sendWorked(LogFile &log)
{
    if (_failingError.load(std::memory_order_relaxed) == 0)
        return;
    _failingError.store(0, std::memory_order_relaxed);
    _reportedFailures.clear();
    log.write(QStringLiteral("Transmitting again, %1 telemetry packets not sent so far")
                  .arg(_failedPackets.load(std::memory_order_relaxed)));
}

} // namespace kv
