#include "UDPBroadcast.h"

#include "LogFile.h"
#include "RelayLog.h"

#include <QtCore/qtsan_impl.h>

namespace kv {

UDPBroadcast::UDPBroadcast(QObject *parent) : QThread(parent) {}

void UDPBroadcast::queueTelemetry(int32_t serial, const std::string &packet)
{
    QMutexLocker lock(&_queueLock);
    if (!relayPortFor(serial, _basePort)) {
        if (!_reportedSerials.contains(serial)) {
            _reportedSerials.insert(serial);
            reportNoRelayPort(serial, _basePort);
        }
        return;
    }
    _queue.push_back({static_cast<uint16_t>(serial), packet});
    _packetQueued.wakeOne();
}

bool UDPBroadcast::hasQueuedPackets()
{
    QMutexLocker lock(&_queueLock);
    return !_queue.empty();
}

void UDPBroadcast::run()
{
    LogFile log(QStringLiteral("log.txt"));
    log.open();

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(_basePort);
    const bool addressParsed =
        inet_pton(AF_INET, _address.toLatin1().constData(), &local.sin_addr) == 1;
    sockaddr_in destination = local;

    log.write(QStringLiteral("Starting logging"));

    const platform::SocketHandle socket = platform::openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == platform::NO_SOCKET) {
        log.write(QStringLiteral("Failed to create udp socket"));
        qCDebug(lcRelay) << "Failed to create UDP socket.";
        return;
    }
    // An address that is not dotted IPv4 cannot be bound; it fails like one
    // that is not local.
    if (!addressParsed ||
        ::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof(local)) != 0) {
        log.write(QStringLiteral("Failed to bind to udp socket"));
        qCDebug(lcRelay) << "Failed to bind to UDP socket.";
        platform::closeSocket(socket);
        return;
    }

    const unsigned long idlePauseMs = _idlePauseMs;
    while (!isInterruptionRequested()) {
        QMutexLocker lock(&_queueLock);
        if (drainQueue(socket, destination, log)) {
            lock.unlock();
            msleep(SENT_PAUSE_MS);
        } else {
            // The lock is held from the empty pass into the wait, so a packet
            // queued in between cannot be missed.
            waitForPacket(idlePauseMs);
        }
    }

#ifdef _WIN32
    ::shutdown(socket, SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
    platform::closeSocket(socket);
}

void UDPBroadcast::waitForPacket(unsigned long milliseconds)
{
    // The wait gives the lock up and takes it back inside Qt's library, out of
    // the thread sanitizer's sight, while QMutex's inline code reports its own
    // lock and unlock: report these two as well (no-ops in other builds).
    QtTsan::mutexPreUnlock(&_queueLock, 0u);
    QtTsan::mutexPostUnlock(&_queueLock, 0u);
    _packetQueued.wait(&_queueLock, milliseconds);
    QtTsan::mutexPreLock(&_queueLock, 0u);
    QtTsan::mutexPostLock(&_queueLock, 0u, 0);
}

bool UDPBroadcast::drainQueue(platform::SocketHandle socket, sockaddr_in &destination, LogFile &log)
{
    const bool any = !_queue.empty();
    while (!_queue.empty()) {
        const TelemetryPacket &packet = _queue.front();
        destination.sin_port = htons(static_cast<uint16_t>(_basePort + packet.serial));
        if (platform::sendDatagram(socket, packet.data.data(), packet.data.size(), destination) <
            0) {
            const int error = platform::lastError();
            log.write(QStringLiteral("Failed to transmit telemetry packet for radio %1 -> %2")
                          .arg(packet.serial)
                          .arg(error));
            qCDebug(lcRelay) << "Failed to send data via UDP." << error;
        } else {
            qCDebug(lcRelay) << "Sent";
        }
        _queue.pop_front();
    }
    return any;
}

} // namespace kv
