#pragma once

#include "ConnectionCause.h"
#include "Message.h"
#include "Socket.h"
#include "SocketWaiter.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace kv {

class ByteSource;
class TcpSocket;

// The worker thread's end of the service connection: connects, waits on the
// socket and on a waker, and is the socket's only reader and writer. Requests
// of any thread are queued here and written by the worker thread in the order
// queued; a wake() ends a connect, a name lookup or a wait at once.
class WorkerConnection
{
public:
    static constexpr uint16_t SERVICE_PORT = 13000;
    static constexpr int SELECT_TIMEOUT_MS = 1000;
    // How long queued requests may wait for room before the connection is
    // given up.
    static constexpr int WRITE_COMPLETION_TIMEOUT_MS = 2000;
    // How long a stop waits for room for the requests queued before it.
    static constexpr int STOP_WRITE_TIMEOUT_MS = 500;
    // Bytes of requests that may wait; a request beyond is dropped.
    static constexpr qsizetype QUEUE_LIMIT = 256 * 1024;

    enum class Queued
    {
        Queued,
        Dropped,      // too much already waits for room
        NoConnection, // no open connection takes requests
    };

    enum class End
    {
        Stopped,     // running() turned false
        WaitFailed,  // the wait failed; platform::lastError() says why
        ReadFailed,  // readable() returned false
        WriteFailed, // the socket no longer takes requests, or the time is up
    };

    WorkerConnection();
    ~WorkerConnection();
    WorkerConnection(const WorkerConnection &) = delete;
    WorkerConnection &operator=(const WorkerConnection &) = delete;

    // Any thread, set before a run.
    void setEndpoint(const QString &host, uint16_t port);
    void setConnectTimeout(int ms);
    void setWriteCompletionTimeout(int ms);

    // Any thread: queues the packet for the worker thread and wakes it; a
    // packet that is not queued is wiped.
    Queued queue(PackedMessage packet);
    void wake();
    // Takes back the wake-ups of a run that has ended.
    void clearWakes();

    // The worker thread. Connects within the connect time-out; on false the
    // error and the cause say why, the error empty when a wake() ended the
    // attempt.
    bool open(std::string &error, ConnectionCause &cause);
    ByteSource &source();
    // Writes what is queued and waits, while running() holds, calling
    // readable() whenever the socket has bytes. Once running() turns false,
    // takes no more requests and writes those queued before, within
    // STOP_WRITE_TIMEOUT_MS.
    End serve(const std::function<bool()> &running, const std::function<bool()> &readable);
    // Takes no more requests, wipes those still queued (saying how many) and
    // closes the socket.
    void close();

private:
    // Sends what is queued as far as the socket takes it; false when the
    // connection can no longer be written to or the time is up.
    bool writeQueued();
    void writeBeforeStop();
    void wipeQueue();

    std::unique_ptr<platform::Waker> _waker;
    // Guards everything below it but _socket, _waiter, _waitingForRoom and _deadline,
    // which are the worker thread's own.
    mutable QMutex _lock;
    QString _host;
    uint16_t _port = SERVICE_PORT;
    int _connectTimeoutMs;
    int _writeCompletionTimeoutMs = WRITE_COMPLETION_TIMEOUT_MS;
    bool _accepting = false;
    // Whole packets, the first one sent up to _frontOffset.
    std::deque<PackedMessage> _queue;
    uint32_t _frontOffset = 0;
    qsizetype _queuedBytes = 0;

    std::unique_ptr<TcpSocket> _socket;
    // Waits on _socket and _waker; opened and closed with the socket.
    std::unique_ptr<platform::SocketWaiter> _waiter;
    bool _waitingForRoom = false;
    QDeadlineTimer _deadline;
};

} // namespace kv
