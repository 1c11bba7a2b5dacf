#pragma once

#include "RelayPort.h"
#include "TelemetrySink.h"
#include "UdpTransmitter.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kv {

// One login's telemetry sender: re-sends every packet as one UDP datagram
// from address:basePort to address:basePort + serial (see UdpTransmitter).
// The worker thread opens it at each join, which binds the socket, hands it
// batches, and closes it when its run ends: what is queued then is sent as
// far as the socket takes it without waiting, and the socket is closed.
//
// The socket has one owner at a time, _owner. The worker sends small batches
// itself, without waiting for room. A batch of HANDOVER_BATCH packets or more,
// or one that finds no room, is queued and the socket handed to the sender
// thread, which sends the queue while the worker reads on (two cores when
// packets come faster than one can send them) and hands the socket back once
// the queue is empty.
class UDPBroadcast : public TelemetrySink
{
public:
    static constexpr const char *LOG_FILE = UdpTransmitter::LOG_FILE;
    // Batches from this size on go to the sender thread.
    static constexpr size_t HANDOVER_BATCH = 32;
    // Queued packets beyond which takeTelemetry() waits for the sender to
    // take the queue, so that a service faster than the sender is held back
    // by TCP instead of filling memory.
    static constexpr size_t QUEUE_LIMIT = 4096;
    // The longest takeTelemetry() waits for room; packets that find none by
    // then count as failed.
    static constexpr int ROOM_TIMEOUT_MS = 2000;
    // Radios without a usable port named in a debug line, at most.
    static constexpr int REPORTED_SERIALS_CAP = 1024;

    explicit UDPBroadcast(const QString &address, uint16_t basePort = UDP_BASE_PORT);
    ~UDPBroadcast() override;
    UDPBroadcast(const UDPBroadcast &) = delete;
    UDPBroadcast &operator=(const UDPBroadcast &) = delete;

    QString address() const { return _address; }
    // Tests make the queue small; set before open().
    void setQueueLimit(size_t packets) { _queueLimit = packets; }

    // The worker thread. Binds the socket and starts the sender thread; a
    // second open() while open does nothing.
    void open() override;
    // Sends or queues the packets that have a usable port (see relayPortFor;
    // the others are dropped, with one debug line per radio); waits while the
    // queue is full. Dropped unless open.
    void takeTelemetry(TelemetryBatch &batch) override;
    // Sends what is queued as far as the socket takes it, ends the sender
    // thread and closes the socket.
    void close() override;

    // Any thread. Whether it is open: from open() with a bindable address to
    // close().
    bool isOpen() const { return _open.load(std::memory_order_relaxed); }
    int failingError() const { return _transmitter.failingError(); }
    // Packets that could not be sent, or found no room in the queue in time.
    uint64_t failedPackets() const
    {
        return _transmitter.failedPackets() + _unqueued.load(std::memory_order_relaxed);
    }
    // The error code that keeps the open sender unbound (its port in use,
    // say), 0 while it is bound or closed.
    int bindError() const { return isOpen() ? _transmitter.bindError() : 0; }
    // The status to show while telemetry arrives: "Transmitting", "Failing: "
    // and the error's text, or "Down" when it is not open.
    QString telemetryStatus() const;
    // "Down", for a sender that is not open or a login without one.
    static QString downStatus();

private:
    enum class Owner
    {
        Worker,  // the worker sends; the sender thread waits
        Sender,  // the sender thread sends the queue; the worker queues
        Closing, // the sender thread sends what is queued and ends
    };

    void runSender();
    // Leaves the packets that have a usable port in batch.
    void keepRelayable(TelemetryBatch &batch);
    // Queues batch from index from on, waiting for room; the caller holds lock.
    void enqueue(TelemetryBatch &batch, size_t from, std::unique_lock<std::mutex> &lock);

    const QString _address;
    const uint16_t _basePort;
    size_t _queueLimit = QUEUE_LIMIT;
    UdpTransmitter _transmitter; // used by the socket's owner only
    std::atomic<bool> _open{false};
    std::atomic<uint64_t> _unqueued{0};
    QSet<int32_t> _reportedSerials; // the worker thread's own

    std::mutex _lock; // guards _owner, _queue and _thread
    Owner _owner = Owner::Worker;
    std::condition_variable _handedOver; // the sender thread waits for the socket
    std::condition_variable _queueTaken; // the worker waits for room
    TelemetryBatch _queue;
    std::thread _thread;
    TelemetryBatch _taken; // the sender thread's own
};

} // namespace kv
