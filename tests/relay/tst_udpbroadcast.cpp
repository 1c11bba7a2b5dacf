#include "ConfigDirectory.h"
#include "LoopbackPorts.h"
#include "UDPBroadcast.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using kv::UDPBroadcast;

namespace {

constexpr int WAIT_MS = 5000;

// The texts of log.txt, without their timestamps.
QStringList logTexts()
{
    QFile file(kv::logDirectory() + QStringLiteral("/log.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(
        QStringLiteral("^\\[\\d+/\\d+/\\d+ \\d+:\\d+:\\d+\\] (.*)$"));
    QStringList texts;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            texts << match.captured(1);
    }
    return texts;
}

QList<QByteArray> receiveAll(QUdpSocket &socket, int count)
{
    QList<QByteArray> received;
    QDeadlineTimer deadline(WAIT_MS);
    while (received.size() < count && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(50) || socket.hasPendingDatagrams()) {
            while (socket.hasPendingDatagrams())
                received << socket.receiveDatagram().data();
        }
    }
    return received;
}

// Hands the sender a batch of packets for one radio, as the worker does.
void queue(UDPBroadcast &sender, int32_t serial, const QList<QByteArray> &packets)
{
    kv::TelemetryBatch batch;
    for (const QByteArray &packet : packets)
        batch.push_back({serial, packet.toStdString()});
    sender.takeTelemetry(batch);
}

// Debug lines of the relay room and the threads that wrote them.
QMutex capturedLock;
QStringList capturedDebug;
QList<QThread *> capturedThreads;

void captureDebug(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg || qstrcmp(context.category, "kv.relay") != 0)
        return;
    QMutexLocker lock(&capturedLock);
    capturedDebug << text;
    capturedThreads << QThread::currentThread();
}

// Captures the relay room's debug lines while it lives.
struct DebugCapture
{
    DebugCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kv.relay.debug=true"));
        QMutexLocker lock(&capturedLock);
        capturedDebug.clear();
        capturedThreads.clear();
        previous = qInstallMessageHandler(captureDebug);
    }
    ~DebugCapture()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QtMessageHandler previous;
};

} // namespace

class TestUdpBroadcast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(kv::ensureLogDirectory());
    }

    void init()
    {
        QFile::remove(kv::logDirectory() + QStringLiteral("/log.txt"));
        sender = std::make_unique<UDPBroadcast>();
        sender->setAddress(QStringLiteral("127.0.0.1"));
    }

    void cleanup()
    {
        sender->requestStop();
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS)));
        sender.reset();
    }

    void packetArrivesFromBaseOnBasePlusSerial_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("binary") << QByteArray("\x00\x01\xfe\xff telemetry \r\n", 17);
        QTest::newRow("empty") << QByteArray();
    }

    void packetArrivesFromBaseOnBasePlusSerial()
    {
        QFETCH(QByteArray, bytes);
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({42}));
        sender->setBasePort(ports.base());
        sender->start();
        queue(*sender, 42, {bytes});

        QUdpSocket &receiver = ports.receiver(42);
        QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), WAIT_MS);
        const QNetworkDatagram datagram = receiver.receiveDatagram();
        QCOMPARE(datagram.data(), bytes);
        QCOMPARE(datagram.senderPort(), int(ports.base()));
        QCOMPARE(datagram.senderAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(logTexts().value(0), QStringLiteral("Starting logging"));
    }

    void packetsLeaveInQueueOrder()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({7}));
        sender->setBasePort(ports.base());
        sender->start();
        const QList<QByteArray> sent{"one", "two", "three"};
        queue(*sender, 7, sent);
        queue(*sender, 7, {"four"});
        QCOMPARE(receiveAll(ports.receiver(7), 4), sent + QList<QByteArray>{"four"});
    }

    void fullQueueHoldsTheCallerBack()
    {
        // Batches beyond the queue's limit wait for the sender: nothing is
        // dropped and the order holds.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({7}));
        sender->setBasePort(ports.base());
        sender->setQueueLimit(4);
        sender->start();
        QList<QByteArray> sent;
        for (int i = 0; i < 50; ++i) {
            const QList<QByteArray> batch{QByteArray::number(3 * i), QByteArray::number(3 * i + 1),
                                          QByteArray::number(3 * i + 2)};
            queue(*sender, 7, batch);
            sent += batch;
        }
        QCOMPARE(receiveAll(ports.receiver(7), int(sent.size())), sent);
    }

    void failedSendsAreLoggedOncePerRadioAndCounted()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({42, 43}));
        sender->setBasePort(ports.base());
        sender->start();
        const QByteArray tooLarge(70000, 'x'); // larger than any UDP datagram
        queue(*sender, 42, {tooLarge, tooLarge});
        queue(*sender, 43, {tooLarge});
        queue(*sender, 42, {tooLarge});
        QTRY_COMPARE_WITH_TIMEOUT(sender->failedPackets(), uint64_t(4), WAIT_MS);
        QVERIFY(sender->failingError() != 0);
        QVERIFY2(sender->telemetryStatus().startsWith(QStringLiteral("Failing: ")),
                 qPrintable(sender->telemetryStatus()));
        queue(*sender, 42, {"after"});

        QCOMPARE(receiveAll(ports.receiver(42), 1), QList<QByteArray>{"after"});
        QTRY_COMPARE_WITH_TIMEOUT(sender->failingError(), 0, WAIT_MS);
        QCOMPARE(sender->telemetryStatus(), QStringLiteral("Transmitting"));
        QTRY_COMPARE_WITH_TIMEOUT(logTexts().size(), 4, WAIT_MS);
        const QStringList texts = logTexts();
        QCOMPARE(texts.size(), 4);
        for (int radio : {42, 43}) {
            const QString text = texts[radio - 41];
            QVERIFY2(text.startsWith(QStringLiteral("Failed to transmit telemetry packet for radio "
                                                    "%1 -> ")
                                         .arg(radio)),
                     qPrintable(text));
            bool numeric = false;
            text.section(QStringLiteral(" -> "), 1).toInt(&numeric);
            QVERIFY(numeric);
        }
        QCOMPARE(texts[3],
                 QStringLiteral("Transmitting again, 4 telemetry packets not sent so far"));
    }

    void idleSenderSendsOnTheCallersThread()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({7}));
        sender->setBasePort(ports.base());
        sender->start();
        queue(*sender, 7, {"bound"});
        QCOMPARE(receiveAll(ports.receiver(7), 1), QList<QByteArray>{"bound"});
        QTRY_VERIFY_WITH_TIMEOUT(!sender->hasQueuedPackets(), WAIT_MS);

        // The first packet leaves before takeTelemetry() returns; the sender
        // thread takes over from the one that fails, and sends the rest.
        const QByteArray tooLarge(70000, 'x');
        {
            const DebugCapture capture;
            queue(*sender, 7, {"one", tooLarge, "two"});
            QCOMPARE(receiveAll(ports.receiver(7), 2), (QList<QByteArray>{"one", "two"}));
            // The lines follow the datagrams.
            const auto sentLines = [] {
                QMutexLocker lock(&capturedLock);
                return capturedDebug.count(QStringLiteral("Sent"));
            };
            QTRY_COMPARE_WITH_TIMEOUT(sentLines(), qsizetype(2), WAIT_MS);
        }
        QCOMPARE(sender->failedPackets(), uint64_t(1));
        QMutexLocker lock(&capturedLock);
        const qsizetype firstSent = capturedDebug.indexOf(QStringLiteral("Sent"));
        const qsizetype lastSent = capturedDebug.lastIndexOf(QStringLiteral("Sent"));
        QVERIFY2(firstSent >= 0 && lastSent > firstSent, qPrintable(capturedDebug.join('|')));
        QCOMPARE(capturedThreads[firstSent], QThread::currentThread());
        QCOMPARE(capturedThreads[lastSent], static_cast<QThread *>(sender.get()));
        // The count goes up before the line is written.
        QTRY_VERIFY_WITH_TIMEOUT(logTexts().value(1).startsWith(QStringLiteral(
                                     "Failed to transmit telemetry packet for radio 7 -> ")),
                                 WAIT_MS);
    }

    void unparsableAddressEndsThread()
    {
        sender->setAddress(QStringLiteral("not-an-address"));
        sender->start();
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS))); // the thread ends by itself
        QCOMPARE(logTexts(), QStringList({QStringLiteral("Starting logging"),
                                          QStringLiteral("Failed to bind to udp socket")}));
        queue(*sender, 1, {"dropped"}); // harmless once the thread has ended
        QCOMPARE(sender->telemetryStatus(), QStringLiteral("Down"));
    }

    void bindFailureIsRetried()
    {
        // The taken base port stands for an address that is not there yet.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({0, 9}));
        sender->setBasePort(ports.base());
        sender->start();
        queue(*sender, 9, {"lost", "lost"});
        QTRY_COMPARE_WITH_TIMEOUT(sender->failedPackets(), uint64_t(2), WAIT_MS);
        QVERIFY(sender->isRunning());
        QVERIFY2(sender->telemetryStatus().startsWith(QStringLiteral("Failing: ")),
                 qPrintable(sender->telemetryStatus()));

        ports.close(0);
        QUdpSocket &receiver = ports.receiver(9);
        QDeadlineTimer deadline(WAIT_MS);
        while (!receiver.hasPendingDatagrams() && !deadline.hasExpired()) {
            queue(*sender, 9, {"back"});
            receiver.waitForReadyRead(50);
        }
        QVERIFY(receiver.hasPendingDatagrams());
        QCOMPARE(receiver.receiveDatagram().data(), QByteArray("back"));
        // The log lines may follow the datagram.
        QTRY_VERIFY2_WITH_TIMEOUT(logTexts().size() >= 5, qPrintable(logTexts().join('|')),
                                  WAIT_MS);
        const QStringList texts = logTexts();
        QCOMPARE(texts.mid(0, 2), QStringList({QStringLiteral("Starting logging"),
                                               QStringLiteral("Failed to bind to udp socket")}));
        QVERIFY2(texts.value(2).startsWith(
                     QStringLiteral("Failed to transmit telemetry packet for radio 9 -> ")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(texts.value(3), QStringLiteral("Bound to udp socket again"));
        QVERIFY2(texts.value(4).startsWith(QStringLiteral("Transmitting again, ")),
                 qPrintable(texts.join(QLatin1Char('|'))));
    }

    void radiosWithoutUsablePortAreLeftOut()
    {
        // 65536 + 42 and 42 - 65536 would wrap onto base + 42 in 16 bits.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({42}));
        sender->setBasePort(ports.base());
        sender->start();
        {
            const DebugCapture capture;
            for (int round = 0; round < 2; ++round) {
                for (const int32_t serial : {65536 + 42, 42 - 65536, 0, 65535 - ports.base() + 1})
                    queue(*sender, serial, {"wrong radio"});
            }
        }
        queue(*sender, 42, {"right radio"});

        QCOMPARE(receiveAll(ports.receiver(42), 1), QList<QByteArray>{"right radio"});
        QVERIFY(!ports.receiver(42).waitForReadyRead(10 * UDPBroadcast::SENT_PAUSE_MS));
        QCOMPARE(capturedDebug.size(), 4); // one line per radio
        QVERIFY(capturedDebug[0].startsWith(QStringLiteral("Radio 65578 ")));
    }

    void packetQueuedDuringIdlePauseEndsIt()
    {
        // The idle pause outlasts every wait of this test: a packet queued
        // while the sender waits arrives only if queueing it ends the wait.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({5}));
        QUdpSocket &receiver = ports.receiver(5);
        sender->setBasePort(ports.base());
        sender->setIdlePause(4 * WAIT_MS);
        sender->start();
        for (int round = 0; round < 3; ++round) {
            const QByteArray packet = QByteArray::number(round);
            queue(*sender, 5, {packet});
            QCOMPARE(receiveAll(receiver, 1), QList<QByteArray>{packet});
            // Nothing else arrives; meanwhile the sender finds the queue
            // empty and waits.
            QVERIFY(!receiver.waitForReadyRead(10 * UDPBroadcast::SENT_PAUSE_MS));
        }

        // The request alone is noticed at the end of the pause; a packet
        // queued after it ends the pause, and the thread then stops.
        sender->requestInterruption();
        queue(*sender, 5, {"wake"});
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS)));
    }

    void stopRequestEndsTheIdlePause()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({6}));
        sender->setBasePort(ports.base());
        sender->setIdlePause(4 * WAIT_MS);
        sender->start();
        // Sent on this thread at once: the sender thread waits, idle.
        queue(*sender, 6, {"one"});
        QCOMPARE(receiveAll(ports.receiver(6), 1), QList<QByteArray>{"one"});
        sender->requestStop();
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS)));
    }

    void packetsBeforeTheStartHeldOnlyWhenItIsExpected_data()
    {
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("held");
        QTest::newRow("start expected") << true << 3 << 3;
        QTest::newRow("no start expected") << false << 3 << 0;
        // The test's queue limit of 8 is below HELD_LIMIT.
        QTest::newRow("held up to the limit") << true << 20 << 8;
    }

    void packetsBeforeTheStartHeldOnlyWhenItIsExpected()
    {
        QFETCH(bool, expected);
        QFETCH(int, taken);
        QFETCH(int, held);
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({9}));
        sender->setBasePort(ports.base());
        sender->setQueueLimit(8);
        sender->expectStart(expected);
        QList<QByteArray> before;
        for (int i = 0; i < taken; ++i) {
            before << QByteArray::number(i);
            queue(*sender, 9, {before.last()});
        }
        sender->start();
        queue(*sender, 9, {"after the start"});
        QCOMPARE(receiveAll(ports.receiver(9), held + 1),
                 before.mid(0, held) + QList<QByteArray>{"after the start"});
    }

    void interruptionWithPacketsQueued()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({3}));
        sender->setBasePort(ports.base());
        sender->start();
        queue(*sender, 3, {"first"});
        QCOMPARE(receiveAll(ports.receiver(3), 1), QList<QByteArray>{"first"});

        QList<QByteArray> queued;
        for (int i = 0; i < 200; ++i) {
            queued << QByteArray::number(i);
            queue(*sender, 3, {queued.last()});
        }
        sender->requestInterruption();
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS)));
        queue(*sender, 3, {"after the end"});

        // Whatever left before the end is a prefix of the queue, in order.
        QList<QByteArray> received;
        while (ports.receiver(3).hasPendingDatagrams())
            received << ports.receiver(3).receiveDatagram().data();
        QCOMPARE(received, queued.mid(0, received.size()));
    }

private:
    std::unique_ptr<UDPBroadcast> sender;
};

QTEST_GUILESS_MAIN(TestUdpBroadcast)
#include "tst_udpbroadcast.moc"
