#pragma once

#include "LogFile.h"
#include "Socket.h"
#include "TelemetrySink.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// One login's UDP socket and what goes with it: binding (again, once the
// bound address is gone), sending batches of packets as datagrams from
// address:basePort to address:basePort + serial, the sender's log and the
// failure counts. Not thread-safe: only the socket's current owner calls
// it (see UDPBroadcast); the counts and errors may be read from any thread.
//
// A failing send is logged once per radio and error code and then counted.
// While the socket is unbound, packets count as failed and a send binds
// again at most once per REBIND_INTERVAL_MS.
class UdpTransmitter
{
public:
    // The sender's log, in the log directory.
    static constexpr const char *LOG_FILE = "log.txt";
    static constexpr qint64 REBIND_INTERVAL_MS = 1000;
    // (radio, error code) pairs logged at most; later ones are only counted.
    static constexpr int REPORTED_FAILURES_CAP = 1024;

    UdpTransmitter(const QString &address, uint16_t basePort);
    ~UdpTransmitter();
    UdpTransmitter(const UdpTransmitter &) = delete;
    UdpTransmitter &operator=(const UdpTransmitter &) = delete;

    // Makes and binds the socket, the first time with the log opened and
    // "Starting logging"; false when the address cannot be bound now (an
    // address that is not dotted IPv4 never can: see canBind()).
    bool bind();
    bool canBind() const { return _addressParsed; }
    bool isBound() const { return _socket != platform::NO_SOCKET; }
    void close();

    // Sends packets from index from on, in order; a packet that fails is
    // logged, counted and left out. With SendMode::NoWait it stops at the
    // first packet that finds no room in the socket's buffer and returns its
    // index; otherwise it returns packets.size().
    size_t send(const TelemetryBatch &packets, size_t from, platform::SendMode mode);

    // The error code of the last failed send, 0 once a send works again, -1
    // when the failure had no code.
    int failingError() const { return _failingError.load(std::memory_order_relaxed); }
    // Packets that could not be sent.
    uint64_t failedPackets() const { return _failedPackets.load(std::memory_order_relaxed); }
    // Why the socket is not bound while it should be (its port in use, say); 0
    // while it is bound.
    int bindError() const { return _bindError.load(std::memory_order_relaxed); }

private:
    enum class Bound
    {
        Yes,
        NoSocket, // none could be made (out of descriptors, say)
        NoAddress,
    };
    Bound bindNow();
    void fillDatagrams(const TelemetryBatch &packets, size_t from);
    // Sends _datagrams from index from on until one fails; the index of the
    // first not sent, the reason in platform::lastError().
    size_t sendDatagramsFrom(size_t from, platform::SendMode mode);
    void failAll(const TelemetryBatch &packets, size_t from, int error);
    void failed(const TelemetryPacket &packet, int error);
    void worked();

    sockaddr_in _local{};
    bool _addressParsed = false;
    uint16_t _basePort;
    LogFile _log;
    platform::SocketHandle _socket = platform::NO_SOCKET;
    QDeadlineTimer _nextBind;
    std::vector<platform::Datagram> _datagrams;
    QSet<quint64> _reportedFailures;
    std::atomic<int> _bindError{0};
    std::atomic<int> _failingError{0};
    std::atomic<uint64_t> _failedPackets{0};
};

} // namespace kv
