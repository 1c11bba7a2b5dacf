/*
 * Exercises the request queue of WorkerConnection against a loopback listener that initTestCase
 * opens and cleanupTestCase closes. Each test makes its own connection, and request() builds the
 * keepalive packets it queues. One test follows the answer through open and close, the other fills
 * the queue to its byte limit.
 */
#include "Loopback.h"
#include "MessageType.h"
#include "WorkerConnection.h"

#include <QTest>

#include <string>

using namespace kv;

// The request queue of the service connection, without a worker thread:
// nothing is written, so what is queued stays queued.
class TestWorkerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void takesNothingWithoutAConnection();
    void dropsRequestsBeyondTheLimit();

private:
    static PackedMessage request(int blobBytes);

    platform::SocketHandle _listener = platform::NO_SOCKET;
    uint16_t _port = 0;
};

void TestWorkerConnection::initTestCase()
{
    QVERIFY(platform::startup());
    _listener = test::listenLoopback();
    QVERIFY(_listener != platform::NO_SOCKET);
    _port = test::localPort(_listener);
}

void TestWorkerConnection::cleanupTestCase()
{
    platform::closeSocket(_listener);
    platform::cleanup();
}

// The blob only pads the message: a larger blobBytes makes a larger packet, which lets the limit
// test choose packet sizes.
PackedMessage TestWorkerConnection::request(int blobBytes)
{
    Message message(code(MessageType::KEEPALIVE));
    const std::string blob(size_t(blobBytes), 'x');
    message.setBlob("_", blob.data(), uint32_t(blob.size()));
    return message.pack();
}

void TestWorkerConnection::takesNothingWithoutAConnection()
{
    WorkerConnection connection;
    connection.setEndpoint(QStringLiteral("127.0.0.1"), _port);
    QCOMPARE(connection.queue(request(16)), WorkerConnection::Queued::NoConnection);

    std::string error;
    ConnectionCause cause = ConnectionCause::SocketFailed;
    QVERIFY2(connection.open(error, cause), error.c_str());
    QCOMPARE(connection.queue(request(16)), WorkerConnection::Queued::Queued);
    connection.close();
    QCOMPARE(connection.queue(request(16)), WorkerConnection::Queued::NoConnection);
}

void TestWorkerConnection::dropsRequestsBeyondTheLimit()
{
    WorkerConnection connection;
    connection.setEndpoint(QStringLiteral("127.0.0.1"), _port);
    std::string error;
    ConnectionCause cause = ConnectionCause::SocketFailed;
    QVERIFY2(connection.open(error, cause), error.c_str());

    // Measured, not assumed, because the packed size is the 1000 blob bytes plus the message's own
    // overhead.
    const uint32_t packetSize = request(1000).size;
    const qsizetype fitting = WorkerConnection::QUEUE_LIMIT / packetSize;
    for (qsizetype i = 0; i < fitting; ++i)
        QCOMPARE(connection.queue(request(1000)), WorkerConnection::Queued::Queued);
    QCOMPARE(connection.queue(request(1000)), WorkerConnection::Queued::Dropped);
    // What still fits is taken.
    const qsizetype room = WorkerConnection::QUEUE_LIMIT - fitting * packetSize;
    // The second bracket is the overhead. With 300 bytes of room and packets of 1040, the blob
    // would be 300 - 40 = 260 bytes, filling the queue exactly.
    const int smallBlob = int(room) - int(packetSize - 1000);
    // With no more room than the overhead, not even a one-byte blob fits, so this step is skipped
    // and the next check still holds.
    if (smallBlob > 0)
        QCOMPARE(connection.queue(request(smallBlob)), WorkerConnection::Queued::Queued);
    QCOMPARE(connection.queue(request(1)), WorkerConnection::Queued::Dropped);
    connection.close();
}

QTEST_GUILESS_MAIN(TestWorkerConnection)
#include "tst_workerconnection.moc"
