#pragma once

#include "RelayPort.h"
#include "Socket.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>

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
// Stop it with requestInterruption() followed by wait().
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

    // Queues a copy of the packet. Radios without a usable port (see
    // relayPortFor) are dropped, with one debug line per radio.
    void queueTelemetry(int32_t serial, const std::string &packet);
    // Whether packets still wait to be sent; waits for a pass in progress.
    bool hasQueuedPackets();

protected:
    void run() override;

private:
    // Sends everything queued; true when the queue held at least one packet.
    bool drainQueue(platform::SocketHandle socket, sockaddr_in &destination, LogFile &log);

    QString _address;
    uint16_t _basePort = UDP_BASE_PORT;
    QMutex _queueLock;
    std::deque<TelemetryPacket> _queue;
    QSet<int32_t> _reportedSerials; // radios already named in a debug line
};

} // namespace kv
