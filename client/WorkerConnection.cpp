#include "WorkerConnection.h"

#include "ClientLog.h"
#include "TcpSocket.h"

#include <QMutexLocker>

#include <algorithm>

namespace kv {

WorkerConnection::WorkerConnection()
    : _waker(std::make_unique<platform::Waker>()), _connectTimeoutMs(TcpSocket::CONNECT_TIMEOUT_MS)
{
}

WorkerConnection::~WorkerConnection()
{
    close();
}

void WorkerConnection::setEndpoint(const QString &host, uint16_t port)
{
    QMutexLocker locker(&_lock);
    _host = host;
    _port = port;
}

void WorkerConnection::setConnectTimeout(int ms)
{
    QMutexLocker locker(&_lock);
    _connectTimeoutMs = ms;
}

void WorkerConnection::setWriteCompletionTimeout(int ms)
{
    QMutexLocker locker(&_lock);
    _writeCompletionTimeoutMs = ms;
}

WorkerConnection::Queued WorkerConnection::queue(PackedMessage packet)
{
    QMutexLocker locker(&_lock);
    Queued result = Queued::Queued;
    if (!_accepting)
        result = Queued::NoConnection;
    else if (_queuedBytes + qsizetype(packet.size) > QUEUE_LIMIT)
        result = Queued::Dropped;
    if (result != Queued::Queued) {
        locker.unlock();
        packet.wipe();
        return result;
    }
    const bool wasEmpty = _queue.empty();
    _queuedBytes += qsizetype(packet.size);
    _queue.push_back(std::move(packet));
    locker.unlock();
    // A queue that was not empty is already being written: its wake-up, or
    // the wait for room, brings the worker round again.
    if (wasEmpty)
        _waker->wake();
    return Queued::Queued;
}

void WorkerConnection::wake()
{
    _waker->wake();
}

void WorkerConnection::clearWakes()
{
    _waker->clear();
}

bool WorkerConnection::open(std::string &error, ConnectionCause &cause)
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
        error = socket->interrupted() ? std::string() : socket->errorText();
        cause = socket->cause();
        return false;
    }
    socket->setNonBlocking();
    _waiter = std::make_unique<platform::SocketWaiter>(socket->handle(), _waker.get());
    _socket = std::move(socket);
    _waitingForRoom = false;
    QMutexLocker locker(&_lock);
    _accepting = true;
    return true;
}

ByteSource &WorkerConnection::source()
{
    return *_socket;
}

WorkerConnection::End WorkerConnection::serve(const std::function<bool()> &running,
                                              const std::function<bool()> &readable)
{
    while (running()) {
        if (!writeQueued())
            return End::WriteFailed;
        // The waker ends a wait for a stop or a request, so an idle wait needs
        // no timer; without a waker the loop looks at running() every period.
        int timeoutMs = _waker->isValid() ? platform::NO_TIMEOUT : SELECT_TIMEOUT_MS;
        if (_waitingForRoom)
            timeoutMs = std::clamp(int(_deadline.remainingTime()), 0, SELECT_TIMEOUT_MS);
        platform::Readiness ready;
        const platform::WaitResult waited = _waiter->wait(_waitingForRoom, timeoutMs, ready);
        if (waited == platform::WaitResult::Woken) {
            // A stop or a request: the loop looks again.
            _waker->clear();
            continue;
        }
        if (waited == platform::WaitResult::Failed)
            return End::WaitFailed;
        if (waited == platform::WaitResult::Ready && ready.readable && !readable())
            return End::ReadFailed;
    }
    writeBeforeStop();
    return End::Stopped;
}

void WorkerConnection::writeBeforeStop()
{
    {
        QMutexLocker locker(&_lock);
        // A request from now on is told that no connection takes it.
        _accepting = false;
    }
    const QDeadlineTimer bound(STOP_WRITE_TIMEOUT_MS);
    while (writeQueued() && _waitingForRoom && !bound.hasExpired()) {
        // Without the waker: the stop has woken it already.
        if (platform::waitWritable(_socket->handle(), int(bound.remainingTime())) ==
            platform::WaitResult::Failed)
            return;
    }
}

bool WorkerConnection::writeQueued()
{
    QMutexLocker locker(&_lock);
    // A socket that the reader closed on the peer's shutdown is the reader's to report.
    while (!_queue.empty() && _socket->isOpen()) {
        PackedMessage &front = _queue.front();
        const int written =
            _socket->write(front.data.get() + _frontOffset, front.size - _frontOffset);
        if (written > 0) {
            _frontOffset += uint32_t(written);
            _queuedBytes -= written;
            _deadline.setRemainingTime(_writeCompletionTimeoutMs);
            if (_frontOffset < front.size) {
                qCDebug(lcClient) << "Partial write:" << _frontOffset << "of" << front.size
                                  << "bytes, the rest waits for room";
                continue;
            }
            // Requests include the login proof and keys.
            front.wipe();
            _queue.pop_front();
            _frontOffset = 0;
            continue;
        }
        if (written < 0 && _socket->wouldBlock()) {
            if (!_waitingForRoom) {
                _waitingForRoom = true;
                _deadline.setRemainingTime(_writeCompletionTimeoutMs);
            }
            return !_deadline.hasExpired();
        }
        return false;
    }
    _waitingForRoom = false;
    return true;
}

void WorkerConnection::wipeQueue()
{
    if (!_queue.empty())
        qCDebug(lcClient) << "Connection closed," << _queue.size() << "requests not sent";
    for (PackedMessage &packet : _queue)
        packet.wipe();
    _queue.clear();
    _frontOffset = 0;
    _queuedBytes = 0;
}

void WorkerConnection::close()
{
    // All under the lock, although the socket is the worker thread's: the
    // destructor's close() after the thread has ended is ordered after this
    // one by the lock (the thread's end is invisible to ThreadSanitizer).
    QMutexLocker locker(&_lock);
    _accepting = false;
    wipeQueue();
    _waiter.reset();
    _socket.reset();
    _waitingForRoom = false;
}

} // namespace kv
