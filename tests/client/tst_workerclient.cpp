/*
 * Drives a WorkerClient against a peer on loopback through connecting, broken framing, stopping,
 * reconnecting and writing under load. In most tests the fixture connects, the peer or the worker
 * then sends something, and the outcome is read from recorded signals, received packets or new log
 * lines. The worker runs on its own thread, so the tests wait with time limits instead of checking
 * at once. One instance can run several times: stop() has to come before the next start() or
 * reconnect(), even when the run has ended by itself.
 */
#include "DebugCapture.h"
#include "LogTail.h"
#include "MessageType.h"
#include "SilentHost.h"
#include "WorkerFixture.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <thread>

using namespace kv;
using namespace kv::test;

namespace {

// Builds just the 12 header bytes: 8 of MSG_HEADER_ID, then the length with its high byte first.
// header(40) ends in 00 00 00 28. No check is made, so impossible lengths can be sent as well.
QByteArray header(uint32_t length)
{
    // The explicit size copies the whole array, whether or not it holds or ends in a zero byte.
    QByteArray bytes(MSG_HEADER_ID, sizeof MSG_HEADER_ID);
    char be[4];
    qToBigEndian(length, be);
    return bytes + QByteArray(be, 4);
}

QByteArray keepalive()
{
    return ScriptedPeer::pack(Message(code(MessageType::KEEPALIVE)));
}

// Keeps the order and any repeats, so comparing with a one-entry list also catches an error that
// is reported twice.
QStringList errors(const SignalRecorder &recorder)
{
    QStringList result;
    for (const SignalRecorder::Emission &e : recorder.emissions()) {
        if (e.name == "error")
            result << e.args.value(0).toString();
    }
    return result;
}

QList<int> statuses(const SignalRecorder &recorder)
{
    QList<int> result;
    for (const SignalRecorder::Emission &e : recorder.emissions()) {
        if (e.name == "status")
            result << e.args.value(0).toInt();
    }
    return result;
}

// A USER_EXISTS request large enough to overrun a small socket window; the
// index is its first characters so that the order can be checked.
QString bigAddress(int index)
{
    // 7 becomes "00007". With 60000 letters and the 12 characters of the domain the address has
    // 60017 characters, which leaves room below 65537, a length that framingFaults() expects to be
    // refused.
    return QStringLiteral("%1").arg(index, 5, 10, QLatin1Char('0')) +
           QString(60000, QLatin1Char('a')) + QStringLiteral("@example.org");
}

// A USER_EXISTS request of a few bytes whose address starts with the index.
QString smallAddress(int index)
{
    return QStringLiteral("%1@example.org").arg(index, 5, 10, QLatin1Char('0'));
}

int addressIndex(const WirePacket &packet)
{
    const WireField *email = packet.field(FieldKind::String, "email");
    return email ? email->value.left(5).toInt() : -1;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, which the last one makes use of.
class TestWorkerClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedConnection();
    void framingFaults_data();
    void framingFaults();
    void stopOnQuietConnection();
    void silentHost_data();
    void silentHost();
    void startTwiceKeepsTheRunningSession();
    void reconnectWithoutCredentials_data();
    void reconnectWithoutCredentials();
    void fastReconnect_data();
    void fastReconnect();
    void requestWithoutConnectionSendsNothing();
    void writesRacingAPeerReset();
    void requestsOfSeveralThreadsArriveWhole();
    void partialWriteUnderBackPressure_data();
    void partialWriteUnderBackPressure();
    void logIsAppended();
};

void TestWorkerClient::initTestCase()
{
    initWorkerSuite();
}

void TestWorkerClient::refusedConnection()
{
    WorkerClient worker;
    // Nobody listens on this port, so the connect fails at once instead of running into a
    // time-out.
    const uint16_t port = ScriptedPeer::refusingPort();
    worker.setServiceEndpoint(QStringLiteral("127.0.0.1"), port);
    SignalRecorder recorder(&worker);
    QVERIFY(worker.start(QStringLiteral("ada"), QStringLiteral("pw")));
    // The number is a total since recording began: Connecting and Disconnected make 2 here, and
    // the second run brings it to 4.
    QVERIFY(recorder.waitFor("status", 2));
    QVERIFY(worker.wait(5000));
    // The full list of signals one run has to emit, in order. Error and cause come before the
    // final Disconnected, and each signal carries the run's id, so signals of two runs can be told
    // apart.
    const auto run = [&](int id) {
        return QStringList{
            QStringLiteral("status(1, %1)").arg(id),
            QStringLiteral("error(\"Failed to connect to server (127.0.0.1:%1 "
                           "Connection refused)\", %2)")
                .arg(port)
                .arg(id),
            QStringLiteral("connectionFailed(%1, %2)").arg(int(ConnectionCause::Refused)).arg(id),
            QStringLiteral("status(3, %1)").arg(id)};
    };
    QCOMPARE(worker.runId(), 1);
    QCOMPARE(recorder.describeAll(), run(1));
    // The flag stays set until the window's stop().
    QVERIFY(!worker.start(QStringLiteral("ada"), QStringLiteral("pw")));
    worker.stop();
    // The next run reports under its own id.
    QVERIFY(worker.reconnect());
    QVERIFY(recorder.waitFor("status", 4));
    QVERIFY(worker.wait(5000));
    QCOMPARE(worker.runId(), 2);
    QCOMPARE(recorder.describeAll(), run(1) + run(2));
    worker.stop();
}

void TestWorkerClient::framingFaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine");

    // Byte 12 is the first one after the header. Magic and length stay right, so the packet is
    // read in full and fails only when it is unpacked.
    QByteArray badCrc = keepalive();
    badCrc[12] = static_cast<char>(badCrc[12] ^ 0x01);
    QByteArray badMagic = keepalive();
    badMagic[0] = 'X';

    QTest::newRow("bad CRC") << badCrc << false << true << "Error unpacking data -- format error."
                             << QString();
    // Only the 12 header bytes are sent. The worker goes on reading right after them, so the
    // keepalive that follows starts where the next header is expected.
    QTest::newRow("bad magic") << badMagic.left(12) << false << true << QString()
                               << "processIncoming: Could not cmp MSG_HEADER_ID";
    // The last count that is still tolerated. The valid keepalive sent afterwards has to get
    // through.
    QTest::newRow("bad magic, one short of the limit")
        << badMagic.left(12).repeated(WorkerClient::BAD_MAGIC_LIMIT - 1) << false << true
        << QString() << "processIncoming: Could not cmp MSG_HEADER_ID";
    // A stream that has lost step is given up as a bad length is.
    QTest::newRow("bad magic up to the limit")
        << badMagic.left(12).repeated(WorkerClient::BAD_MAGIC_LIMIT) << false << false
        << "processIncoming: Socket error"
        << "processIncoming: Could not cmp MSG_HEADER_ID";
    QTest::newRow("length 0") << header(0) << false << false << "processIncoming: Socket error"
                              << "processIncoming: rxLen is 0";
    QTest::newRow("length 19") << header(19) << false << false << "processIncoming: Socket error"
                               << "processIncoming: rxLen < 20";
    QTest::newRow("length 65537") << header(65537) << false << false
                                  << "processIncoming: Socket error"
                                  << "processIncoming: rxLen > max";
    // The header announces 40 but only 10 more bytes follow, so the close arrives while the worker
    // is still waiting for the rest.
    QTest::newRow("close mid-body")
        << header(40) + QByteArray(10, '\0') << true << false << "processIncoming: Socket error"
        << "processIncoming: ";
}

void TestWorkerClient::framingFaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closeAfter);
    QFETCH(bool, kept);
    QFETCH(QString, error);
    QFETCH(QString, logLine);

    WorkerFixture f;
    QVERIFY(f.connect());
    // Created after connect(), so the lines of the connection's start are not among those checked.
    const LogTail log(workerLogPath());
    QVERIFY(f.peer.sendRaw(bytes));
    if (closeAfter)
        f.peer.close();

    if (kept) {
        // The stream goes on: the next packet is received.
        QVERIFY(f.peer.sendRaw(keepalive()));
        QVERIFY(f.recorder.waitFor("keepaliveReceived"));
        QCOMPARE(errors(f.recorder), error.isEmpty() ? QStringList() : QStringList{error});
        // An error is a failure to the session, which stops the run for it.
        QCOMPARE(f.recorder.count("connectionFailed"), error.isEmpty() ? 0 : 1);
        if (!logLine.isEmpty())
            QVERIFY2(log.texts().contains(logLine), qPrintable(log.texts().join('|')));
        // The bad packet alone must not make the worker drop the connection.
        QVERIFY(!log.texts().contains(QStringLiteral("Drop connection")));
        return;
    }
    QVERIFY(f.waitDisconnected());
    QCOMPARE(errors(f.recorder), QStringList{error});
    QVERIFY2(log.containsInOrder({logLine, QStringLiteral("Stop client"),
                                  QStringLiteral("Error in processIncoming"),
                                  QStringLiteral("Drop connection")}),
             qPrintable(log.texts().join('|')));
    // The full history of the run: Disconnected is reported just once, although the fault and the
    // end of the run both lead to it.
    QCOMPARE(statuses(f.recorder), (QList<int>{WorkerClient::Connecting, WorkerClient::Connected,
                                               WorkerClient::Disconnected}));
}

void TestWorkerClient::stopOnQuietConnection()
{
    WorkerFixture f;
    QVERIFY(f.connect());
    const LogTail log(workerLogPath());
    // Nothing arrives on this connection, so stop() itself has to wake the worker from its wait
    // for data.
    f.worker.stop();
    QVERIFY(f.waitDisconnected(3000));
    QCOMPARE(log.texts(),
             (QStringList{QStringLiteral("Stop client"), QStringLiteral("Drop connection")}));
    // Seen from the other end: the socket is really closed, not merely reported as such.
    QVERIFY(f.peer.waitForClose());
    QVERIFY(errors(f.recorder).isEmpty());
}

void TestWorkerClient::silentHost_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stop() ends the connect") << true;
    QTest::newRow("the deadline ends the connect") << false;
}

// A host that drops the handshake: the connect ends at the deadline with the
// refusal's text, or at once and silently on stop().
void TestWorkerClient::silentHost()
{
    QFETCH(bool, stopped);
    const SilentHost host;
    QVERIFY(host.isValid());
    WorkerClient worker;
    SignalRecorder recorder(&worker);
    worker.setServiceEndpoint(QStringLiteral("127.0.0.1"), host.port());
    // In the stop row the deadline lies far beyond the 5 s wait below, so only stop() can end the
    // connect in time. In the other row 300 ms keeps the test short.
    worker.setConnectTimeout(stopped ? 60000 : 300);
    QVERIFY(worker.start(QStringLiteral("ada"), QStringLiteral("pw")));
    // Waits for Connecting, so that stop() comes after the run has begun.
    QVERIFY(recorder.waitFor("status"));
    if (stopped)
        worker.stop();
    // Far below the 60 s deadline: catches a stop that cannot reach the connect.
    QVERIFY(worker.wait(5000));
    QVERIFY(recorder.waitFor("status", 2));
    QCOMPARE(statuses(recorder),
             (QList<int>{WorkerClient::Connecting, WorkerClient::Disconnected}));
    QCOMPARE(
        errors(recorder),
        stopped ? QStringList()
                : QStringList{QStringLiteral("Failed to connect to server (127.0.0.1:%1 no answer)")
                                  .arg(host.port())});
    // The deadline is a time-out; a stop is no failure at all.
    if (stopped) {
        QCOMPARE(recorder.count("connectionFailed"), 0);
    } else {
        QCOMPARE(recorder.count("connectionFailed"), 1);
        QCOMPARE(recorder.args("connectionFailed").first().value<ConnectionCause>(),
                 ConnectionCause::TimedOut);
    }
    worker.stop();
}

void TestWorkerClient::startTwiceKeepsTheRunningSession()
{
    WorkerFixture f;
    QVERIFY(f.connect(QStringLiteral("First@Example.ORG"), QStringLiteral("pw-one")));
    QVERIFY(!f.worker.start(QStringLiteral("second"), QStringLiteral("pw-two")));

    // The login still uses the first credentials, the name lower-cased.
    Message version(code(MessageType::VERSION));
    version.setU32("version", 0x20000);
    const QByteArray challenge(32, '\x5a');
    version.setBlob("_", challenge.constData(), 32);
    // The worker answers VERSION with AUTHENTICATE, which makes the stored user name visible to
    // the peer. The content of the challenge does not matter, as only the name is checked.
    QVERIFY(f.peer.send(version));
    WirePacket authenticate;
    QCOMPARE(f.peer.receive(authenticate), ScriptedPeer::Read::Packet);
    QCOMPARE(authenticate.type, code(MessageType::AUTHENTICATE));
    const WireField *user = authenticate.field(FieldKind::String, "1");
    QVERIFY(user);
    QCOMPARE(user->value, QByteArray("first@example.org"));
}

void TestWorkerClient::reconnectWithoutCredentials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("never started") << QString() << QString();
    QTest::newRow("empty password") << "ada" << QString();
    QTest::newRow("empty user") << QString() << "pw";
}

void TestWorkerClient::reconnectWithoutCredentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);

    WorkerFixture f;
    // The rows with one empty half complete a session first. The refusal of reconnect() then comes
    // from the missing half and not from the lack of an earlier run.
    if (!user.isEmpty() || !password.isEmpty()) {
        QVERIFY(f.connect(user, password));
        f.worker.stop();
        QVERIFY(f.waitDisconnected());
    }
    // Forgets the signals of that first session, so the final check sees only what reconnect()
    // caused.
    f.recorder.clear();
    QVERIFY(!f.worker.reconnect());
    QVERIFY(!f.worker.isRunning());
    // No connection is expected, so a passing test spends this whole wait. That is why it is
    // short.
    QVERIFY(!f.peer.accept(200));
    QVERIFY(f.recorder.emissions().isEmpty());
}

void TestWorkerClient::fastReconnect_data()
{
    QTest::addColumn<bool>("peerDrops");
    QTest::newRow("after the peer dropped") << true;
    QTest::newRow("right after stop") << false;
}

void TestWorkerClient::fastReconnect()
{
    QFETCH(bool, peerDrops);

    WorkerFixture f;
    QVERIFY(f.connect());
    const LogTail log(workerLogPath());
    if (peerDrops) {
        f.peer.close();
        // The third status is Disconnected, after Connecting and Connected. It can arrive before
        // the thread has ended, and that gap is what the reconnect below has to cope with.
        QVERIFY(f.recorder.waitFor("status", 3));
    }
    // The previous run may still be returning; the new one must start anyway.
    f.worker.stop();
    QVERIFY(f.worker.reconnect());
    QVERIFY(f.peer.accept());
    // Counts over both runs, one Connected each.
    QVERIFY(QTest::qWaitFor(
        [&] { return statuses(f.recorder).count(WorkerClient::Connected) == 2; }, 5000));
    QVERIFY(f.worker.isRunning());
    QVERIFY(log.containsInOrder({QStringLiteral("Stop client"), QStringLiteral("Reconnect")}));

    // The new connection works.
    QVERIFY(f.peer.sendRaw(keepalive()));
    QVERIFY(f.recorder.waitFor("keepaliveReceived"));
}

void TestWorkerClient::requestWithoutConnectionSendsNothing()
{
    WorkerFixture f;
    // Requests made before the connection are dropped, not saved up: they must not turn up at the
    // peer later.
    f.worker.sendKeepalive();
    f.worker.joinCluster(7);
    QVERIFY(f.connect());
    f.worker.stop();
    QVERIFY(f.waitDisconnected());
    f.recorder.clear();
    f.worker.sendKeepalive();
    f.worker.requestClusterUsers();
    // Once the peer has seen the close, whatever was sent before it has arrived, so an empty
    // buffer proves that nothing was sent.
    QVERIFY(f.peer.waitForClose());
    QCOMPARE(f.peer.pending(), QByteArray());
    // Gives the event loop a turn to deliver queued signals. Without it the check below could pass
    // too early.
    QTest::qWait(0);
    QVERIFY(f.recorder.emissions().isEmpty());
}

void TestWorkerClient::writesRacingAPeerReset()
{
    WorkerFixture f;
    QVERIFY(f.connect());
    // The argument asks for a reset instead of an orderly close.
    f.peer.close(true);
    // Requests keep coming while the worker notices the reset and releases
    // its socket; none may touch a released socket or report twice.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The condition is polled repeatedly, so each poll adds another request until
            // Disconnected has been reported.
            f.worker.sendKeepalive();
            return statuses(f.recorder).contains(WorkerClient::Disconnected);
        },
        5000));
    QVERIFY(f.worker.wait(5000));
    for (int i = 0; i < 10; ++i)
        f.worker.sendKeepalive();
    QTest::qWait(0);
    const QStringList reported = errors(f.recorder);
    // The worker may notice the reset while reading, and then there is no write error at all. More
    // than one would be a repeat, and no error of any kind would mean that the loss went
    // unreported.
    QVERIFY(reported.count(QStringLiteral("Failed to write to the server.")) <= 1);
    QVERIFY(!reported.isEmpty());
}

void TestWorkerClient::requestsOfSeveralThreadsArriveWhole()
{
    WorkerFixture f;
    QVERIFY(f.connect());
    // The worker thread is the socket's only writer: requests made at once
    // on several threads arrive as whole packets, each thread's in order.
    constexpr int threads = 4;
    constexpr int perThread = 100;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&f, t] {
            // Each thread has its own range of 100, so the index names its sender: 245 is request
            // 45 of thread 2.
            for (int i = 0; i < perThread; ++i)
                f.worker.checkUserExists(smallAddress(t * perThread + i));
        });
    }
    for (std::thread &writer : writers)
        writer.join();

    // Starts at -1 so that index 0 already counts as an increase.
    QList<int> last(threads, -1);
    for (int n = 0; n < threads * perThread; ++n) {
        WirePacket packet;
        QCOMPARE(f.peer.receive(packet), ScriptedPeer::Read::Packet);
        const int index = addressIndex(packet);
        QVERIFY(index >= 0);
        // Threads may interleave in any way, but within one thread's range the indexes have to
        // rise.
        QVERIFY2(index > last[index / perThread], qPrintable(QString::number(index)));
        last[index / perThread] = index;
    }
    // 400 packets that rise within four ranges of 100 and end at 99, 199, 299 and 399 leave no
    // room for a lost or repeated one.
    QCOMPARE(last,
             QList<int>({perThread - 1, 2 * perThread - 1, 3 * perThread - 1, 4 * perThread - 1}));
    QVERIFY(errors(f.recorder).isEmpty());
}

void TestWorkerClient::partialWriteUnderBackPressure_data()
{
    QTest::addColumn<bool>("peerResumes");
    QTest::newRow("finished once the peer reads") << true;
    QTest::newRow("given up when the peer never reads") << false;
}

void TestWorkerClient::partialWriteUnderBackPressure()
{
    QFETCH(bool, peerResumes);

    // Has to exist before the first request, because the partial write shows only as a debug
    // message.
    const DebugCapture debug;
    WorkerFixture f;
    // Set before connect(), so the connection has the small buffer from its start.
    f.peer.setReceiveBufferSize(4096);
    // The long limit keeps the worker from giving up before the peer starts to read. The short one
    // makes it give up soon.
    f.worker.setWriteCompletionTimeout(peerResumes ? 20000 : 300);
    QVERIFY(f.connect());

    // The peer stops reading; requests come from another thread until a
    // packet is only partly accepted. The requesting thread only queues them
    // and never waits for room: the worker writes them.
    constexpr int requests = 100;
    // 100 requests of about 60000 bytes come to some 6 MB, far more than the peer's 4096 byte
    // buffer takes in while it does not read.
    std::thread writer([&] {
        for (int i = 0; i < requests; ++i)
            f.worker.checkUserExists(bigAddress(i));
    });
    writer.join();
    QVERIFY(debug.contains(QStringLiteral("Partial write:")));

    QList<int> received;
    if (peerResumes) {
        WirePacket packet;
        const QDeadlineTimer deadline(60000);
        // Ends when no packet has come for 2 s, which means the backlog is drained. The 60 s
        // deadline bounds the loop as a whole.
        while (!deadline.hasExpired() && f.peer.receive(packet, 2000) == ScriptedPeer::Read::Packet)
            received << addressIndex(packet);
        QVERIFY(!received.isEmpty());
        QVERIFY(errors(f.recorder).isEmpty());
        // Still one clean stream in both directions.
        f.worker.sendKeepalive();
        // With the backlog gone, the keepalive has to be the very next packet. Leftover bytes of a
        // cut request would break the framing here.
        QCOMPARE(f.nextRequest(), QStringLiteral("KEEPALIVE{}"));
        QVERIFY(f.peer.sendRaw(keepalive()));
        QVERIFY(f.recorder.waitFor("keepaliveReceived"));
    } else {
        QVERIFY(f.waitDisconnected());
        // One error for the whole run, although many requests were still waiting.
        QCOMPARE(errors(f.recorder), QStringList{QStringLiteral("Failed to write to the server.")});
        WirePacket packet;
        ScriptedPeer::Read read;
        // The peer can still read what reached it before the worker gave up, so whole packets come
        // first and then the close.
        while ((read = f.peer.receive(packet)) == ScriptedPeer::Read::Packet)
            received << addressIndex(packet);
        // The stream ends inside the packet that was given up, nothing after it.
        QCOMPARE(read, ScriptedPeer::Read::Closed);
        const QByteArray rest = f.peer.pending();
        QVERIFY(!rest.isEmpty());
        QVERIFY(rest.startsWith(QByteArray(MSG_HEADER_ID, sizeof MSG_HEADER_ID)));
        // The length stands at offset 8, right after the magic. Fewer bytes than it announces show
        // that the last packet was cut off.
        QVERIFY(rest.size() < qFromBigEndian<uint32_t>(rest.constData() + 8));
    }
    // Whole packets only, in order; requests beyond what may wait for room
    // were dropped.
    for (qsizetype i = 1; i < received.size(); ++i)
        QVERIFY2(received[i] > received[i - 1], qPrintable(QString::number(received[i])));
    // A -1 later in the list would already fail the rising check; this also catches one in first
    // place.
    QVERIFY(!received.contains(-1));
}

void TestWorkerClient::logIsAppended()
{
    QFile file(workerLogPath());
    // size() on a file that is not open asks the file system, so the second call further down sees
    // what was added in between.
    const qint64 before = file.size();
    // Relies on lines written before this test. Without them, appending and starting afresh would
    // look the same.
    QVERIFY(before > 0);
    {
        // The block destroys the worker before the file is measured and read, so it can add
        // nothing more by then.
        WorkerClient worker;
        worker.setServiceEndpoint(QStringLiteral("127.0.0.1"), ScriptedPeer::refusingPort());
        QVERIFY(worker.start(QStringLiteral("ada"), QStringLiteral("pw")));
        QVERIFY(worker.wait(5000));
    }
    QVERIFY(file.size() > before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.endsWith("] Stop client\n"));
}

QTEST_GUILESS_MAIN(TestWorkerClient)
#include "tst_workerclient.moc"
