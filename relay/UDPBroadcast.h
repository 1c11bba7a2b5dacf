#pragma once

#include "RelayPort.h"
#include "Socket.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>
#include <deque>
#include <string>

namespace kv {

class LogFile;

// One packet waiting to be re-sent.
struct TelemetryPacket
{
    uint16_t serial;  // the radio's serial number, low 16 bits
    std::string data; // the packet bytes as the service sent them
};

// Re-sends every queued telemetry packet as one UDP datagram from
// address:basePort to address:basePort + serial, on a thread of its own.
// After a pass that sent something it pauses for the sent pause, so that
// packets arriving meanwhile go out together; after a pass that found the
// queue empty it waits up to the idle pause, and a queued packet ends that
// wait at once. Stop it with requestInterruption() followed by wait(); the
// request is noticed within one pause.
class UDPBroadcast : public QThread
{
public:
    static constexpr unsigned long SENT_PAUSE_MS = 10;
    static constexpr unsigned long IDLE_PAUSE_MS = 100;

    explicit UDPBroadcast(QObject *parent = nullptr);

    // Set before start(); read once when the thread starts.
    void setAddress(const QString &address) { _address = address; }
    QString address() const { return _address; }
    void setBasePort(uint16_t basePort) { _basePort = basePort; }
    uint16_t basePort() const { return _basePort; }
    // The longest wait after a pass that found the queue empty.
    void setIdlePause(unsigned long milliseconds) { _idlePauseMs = milliseconds; }

    // Queues a copy of the packet. Radios without a usable port (see
    // relayPortFor) are dropped, with one debug line per radio.
    void queueTelemetry(int32_t serial, const std::string &packet);
    // Whether packets still wait to be sent; waits for a pass in progress.
    bool hasQueuedPackets();

protected:
    void run() override;

private:
    // Waits until a packet is queued or the time is up; the caller holds the
    // queue lock.
    void waitForPacket(unsigned long milliseconds);
    // Sends everything queued; true when the queue held at least one packet.
    // The caller holds the queue lock.
    bool drainQueue(platform::SocketHandle socket, sockaddr_in &destination, LogFile &log);

    QString _address;
    uint16_t _basePort = UDP_BASE_PORT;
    unsigned long _idlePauseMs = IDLE_PAUSE_MS;
    QMutex _queueLock;
    QWaitCondition _packetQueued; // with _queueLock: ends the idle pause
    std::deque<TelemetryPacket> _queue;
    QSet<int32_t> _reportedSerials; // radios already named in a debug line
};

} // namespace kv
