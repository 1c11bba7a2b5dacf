#pragma once

#include "RelayPort.h"
#include "Socket.h"
#include "TelemetrySink.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class LogFile;

// Re-sends every telemetry packet as one UDP datagram from address:basePort
// to address:basePort + serial. While the sender is bound, healthy and has
// nothing queued, takeTelemetry() sends the batch at once on the calling
// thread, without waiting for room; what does not go out that way (no room,
// a failure) is queued for the sender's own thread, which wakes as soon as
// packets are queued and sends all that is queued in batches. Stop it with
// requestStop() followed by wait(); a bare requestInterruption() is noticed
// within the idle pause.
//
// A failing send is logged once per radio and error code and then counted;
// failingError() tells the status. When the bound address is gone (or could
// not be bound at the start) the sender binds again, at most once per rebind
// interval, and packets meanwhile count as failed.
class UDPBroadcast : public QThread, public TelemetrySink
{
public:
    // The sender's log, in the log directory.
    static constexpr const char *LOG_FILE = "log.txt";
    // The longest a packet waits in the queue while the sender is idle: it is
    // woken at once, so in practice far less.
    static constexpr unsigned long SENT_PAUSE_MS = 10;
    // The longest the sender waits without looking for a stop request made
    // without requestStop(), or for the time to bind again.
    static constexpr unsigned long IDLE_PAUSE_MS = 1000;
    static constexpr unsigned long REBIND_INTERVAL_MS = 1000;
    // (radio, error code) pairs logged at most; later ones are only counted.
    static constexpr int REPORTED_FAILURES_CAP = 1024;
    // Queued packets beyond which takeTelemetry() waits for the sender to
    // take the queue, so that a service faster than the sender is held back
    // by TCP instead of filling memory.
    static constexpr size_t QUEUE_LIMIT = 16 * 1024;
    // Radios without a usable port named in a debug line, at most.
    static constexpr int REPORTED_SERIALS_CAP = 1024;
    // Packets held for a start that is expected, at most (and no more than
    // the queue's limit).
    static constexpr size_t HELD_LIMIT = 1024;

    explicit UDPBroadcast(QObject *parent = nullptr);

    // Set before start(); read once when the thread starts.
    void setAddress(const QString &address) { _address = address; }
    QString address() const { return _address; }
    void setBasePort(uint16_t basePort) { _basePort = basePort; }
    uint16_t basePort() const { return _basePort; }
    // The longest wait while nothing is queued.
    void setIdlePause(unsigned long milliseconds) { _idlePauseMs = milliseconds; }
    // Tests make the queue small.
    void setQueueLimit(size_t packets) { _queueLimit = packets; }

    // requestInterruption(), and ends the sender's waits at once.
    void requestStop();
    // Whether the thread is about to be started: until it runs, packets
    // taken are held for it (see HELD_LIMIT) instead of dropped. Cleared
    // when the thread starts.
    void expectStart(bool expected);
    // Sends or queues the batch's packets while the thread runs or is
    // expected to (any thread; dropped otherwise); waits while the queue is
    // full. Radios without a
    // usable port (see relayPortFor) are dropped, with one debug line per
    // radio.
    void takeTelemetry(TelemetryBatch &batch) override;
    // Whether packets still wait to be sent; a batch being sent counts.
    bool hasQueuedPackets();
    // The error code of the last failed send, 0 once a send works again.
    int failingError() const { return _failingError.load(std::memory_order_relaxed); }
    // Packets that could not be sent since the start.
    uint64_t failedPackets() const { return _failedPackets.load(std::memory_order_relaxed); }
    // The status to show while telemetry arrives: "Transmitting", "Failing:
    // " and the error's text, or "Down" when the thread does not run.
    QString telemetryStatus() const;
    // The error code that keeps the sender unbound while it runs (its port
    // in use, say), 0 while it is bound or could not create a socket.
    int bindError() const { return _bindError.load(std::memory_order_relaxed); }

protected:
    void run() override;

private:
    // Waits until the condition is woken or the time is up; the caller holds
    // the queue lock.
    void waitOn(QWaitCondition &condition, unsigned long milliseconds);
    // Leaves the packets that have a usable port in batch.
    void keepRelayable(TelemetryBatch &batch);
    // Whether takeTelemetry() may send at once; the caller holds the queue lock.
    bool canSendNow() const;
    enum class Bound
    {
        Yes,
        NoSocket, // none could be made (out of descriptors, say)
        NoAddress,
    };
    // Makes and binds the socket; on failure bindError() says why. The
    // socket changes under the queue lock (lockedBind), so that the other
    // sending thread never finds it changing.
    Bound lockedBind();
    Bound bindSocket();
    void closeSocket();
    // Closes the socket and drops what is queued; the thread ends.
    void endRun();
    // The datagrams of packets, in _datagrams.
    void fillDatagrams(const TelemetryBatch &packets);
    // Sends _datagrams from index from on until one fails: the index of the
    // first not sent, the reason in platform::lastError().
    size_t sendDatagramsFrom(size_t from, platform::SendMode mode);
    // Sends the taken packets in order; a packet that fails is left out.
    void sendBatch(LogFile &log);
    void sendFailed(const TelemetryPacket &packet, int error, LogFile &log);
    void sendWorked(LogFile &log);

    QString _address;
    uint16_t _basePort = UDP_BASE_PORT;
    unsigned long _idlePauseMs = IDLE_PAUSE_MS;
    QMutex _queueLock;
    size_t _queueLimit = QUEUE_LIMIT;
    QWaitCondition _packetQueued; // with _queueLock
    QWaitCondition _queueTaken;   // with _queueLock: a full queue was taken
    TelemetryBatch _queue;
    std::atomic<bool> _startExpected{false};
    // With _queueLock: the sender thread sends a taken batch, outside the
    // lock. While it is clear, takeTelemetry() may send under the lock.
    bool _sending = false;
    QSet<int32_t> _reportedSerials; // radios already named in a debug line

    // Written by the sender thread, under the queue lock where the other
    // sending thread may read them; see _sending.
    sockaddr_in _local{};
    platform::SocketHandle _socket = platform::NO_SOCKET;
    std::vector<platform::Datagram> _datagrams;
    std::atomic<int> _bindError{0};
    // The sender thread's own.
    TelemetryBatch _taken;
    QSet<quint64> _reportedFailures;
    std::atomic<int> _failingError{0};
    std::atomic<uint64_t> _failedPackets{0};
};

} // namespace kv
