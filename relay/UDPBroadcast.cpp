/*
 * Passes telemetry batches to a UDP transmitter, either directly on the calling thread or through
 * a queue emptied by a sender thread. takeTelemetry() sends a small batch itself and queues a
 * large one or an unsent rest. Queueing moves _owner from Worker to Sender and wakes runSender(),
 * which swaps the queue out, sends it unlocked and gives ownership back once the queue is empty.
 * close() lets the thread finish the queue and joins it before closing the socket.
 */
#include "UDPBroadcast.h"

#include "RelayLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace kv {

UDPBroadcast::UDPBroadcast(const QString &address, uint16_t basePort)
    : _address(address), _basePort(basePort), _transmitter(address, basePort)
{
}

UDPBroadcast::~UDPBroadcast()
{
    // Destroying a std::thread that is still joinable terminates the program; after an earlier
    // close() this call does nothing.
    close();
}

void UDPBroadcast::open()
{
    const std::lock_guard<std::mutex> lock(_lock);
    if (_thread.joinable())
        return;
    // An address that can never be bound leaves the sender down; one that
    // cannot be bound yet is tried again as packets come.
    if (!_transmitter.bind() && !_transmitter.canBind())
        return;
    _owner = Owner::Worker;
    _thread = std::thread([this] { runSender(); });
    _open.store(true, std::memory_order_relaxed);
}

void UDPBroadcast::close()
{
    std::unique_lock<std::mutex> lock(_lock);
    if (!_thread.joinable())
        return;
    // Moved out so that join() can run without the lock, which the sender thread needs to finish.
    // The emptied _thread also makes a second close() return at once.
    std::thread sender = std::move(_thread);
    _owner = Owner::Closing;
    _handedOver.notify_one();
    lock.unlock();
    sender.join();
    // Under the lock, so that whoever destroys this later finds it ordered
    // after the close.
    lock.lock();
    _owner = Owner::Worker;
    _transmitter.close();
    _open.store(false, std::memory_order_relaxed);
}

void UDPBroadcast::takeTelemetry(TelemetryBatch &batch)
{
    if (!isOpen())
        return;
    keepRelayable(batch);
    if (batch.empty())
        return;
    std::unique_lock<std::mutex> lock(_lock);
    size_t from = 0;
    if (_owner == Owner::Worker && batch.size() < HANDOVER_BATCH) {
        // The socket is the worker's until it hands it over, which only this
        // thread does: no lock is needed to send.
        lock.unlock();
        // The result is the index of the first packet not dealt with: if 6 of 10 find room it is
        // 6, and the last 4 are queued in order.
        from = _transmitter.send(batch, 0, platform::SendMode::NoWait);
        if (from == batch.size())
            return;
        lock.lock();
    }
    enqueue(batch, from, lock);
}

void UDPBroadcast::enqueue(TelemetryBatch &batch, size_t from, std::unique_lock<std::mutex> &lock)
{
    // One deadline for the whole batch, however often the loop has to wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ROOM_TIMEOUT_MS);
    const auto hasRoom = [this] { return _queue.size() < _queueLimit; };
    while (from < batch.size()) {
        if (!hasRoom() && !_queueTaken.wait_until(lock, deadline, hasRoom))
            break;
        // With a limit of 4096 and 4000 packets queued, a batch of 200 adds 96, waits until the
        // queue is taken, then adds the other 104.
        const size_t count = std::min(_queueLimit - _queue.size(), batch.size() - from);
        const auto first = batch.begin() + qsizetype(from);
        std::move(first, first + qsizetype(count), std::back_inserter(_queue));
        from += count;
        // Handed over inside the loop, because the next round may wait for room that only the
        // sender thread can make.
        if (_owner == Owner::Worker) {
            _owner = Owner::Sender;
            _handedOver.notify_one();
        }
    }
    if (from < batch.size()) {
        _unqueued.fetch_add(batch.size() - from, std::memory_order_relaxed);
        qCDebug(lcRelay) << "No room in the queue, telemetry dropped:" << batch.size() - from;
    }
}

void UDPBroadcast::runSender()
{
    std::unique_lock<std::mutex> lock(_lock);
    for (;;) {
        _handedOver.wait(lock, [this] { return _owner != Owner::Worker; });
        const bool closing = _owner == Owner::Closing;
        // Closing ends the thread only with an empty queue, so packets still queued get one last
        // send.
        if (_queue.empty() && closing)
            return;
        // The swap empties the queue at once, so the worker can refill it while _taken is sent
        // without the lock.
        _taken.swap(_queue);
        _queueTaken.notify_one();
        lock.unlock();
        // Closing, the socket's room is no longer waited for.
        _transmitter.send(_taken, 0,
                          closing ? platform::SendMode::NoWait : platform::SendMode::Wait);
        _taken.clear();
        lock.lock();
        // Checked again under the lock, since the worker may have queued more during the send.
        // Closing must not be overwritten: the thread would wait again and close() would never
        // return from join().
        if (_queue.empty() && _owner == Owner::Sender)
            _owner = Owner::Worker;
    }
}

void UDPBroadcast::keepRelayable(TelemetryBatch &batch)
{
    const auto unusable = std::remove_if(batch.begin(), batch.end(), [this](const auto &packet) {
        if (relayPortFor(packet.serial, _basePort))
            return false;
        // The cap bounds the set; beyond it, new serials are still removed but no longer reported.
        if (_reportedSerials.size() < REPORTED_SERIALS_CAP &&
            !_reportedSerials.contains(packet.serial)) {
            _reportedSerials.insert(packet.serial);
            reportNoRelayPort(packet.serial, _basePort);
        }
        return true;
    });
    batch.erase(unusable, batch.end());
}

QString UDPBroadcast::telemetryStatus() const
{
    if (!isOpen())
        return downStatus();
    const int error = failingError();
    if (error == 0)
        return QCoreApplication::translate("kv::UDPBroadcast", "Transmitting");
    // The transmitter stores -1 for a failure that came without an error code.
    const QString reason = error < 0 ? QCoreApplication::translate("kv::UDPBroadcast", "no socket")
                                     : QString::fromStdString(platform::errorText(error));
    return QCoreApplication::translate("kv::UDPBroadcast", "Failing: %1").arg(reason);
}

QString UDPBroadcast::downStatus()
{
    return QCoreApplication::translate("kv::UDPBroadcast", "Down");
}

} // namespace kv
