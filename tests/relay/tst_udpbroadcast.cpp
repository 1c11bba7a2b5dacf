#include "ConfigDirectory.h"
#include "LoopbackPorts.h"
#include "TempConfigDir.h"
#include "UDPBroadcast.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkDatagram>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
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

// Numbered packets first to first + count - 1.
QList<QByteArray> numbered(int first, int count)
{
    QList<QByteArray> packets;
    for (int i = first; i < first + count; ++i)
        packets << QByteArray::number(i);
    return packets;
}

// Debug lines of the relay room.
QMutex capturedLock;
QStringList capturedDebug;

void captureDebug(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg || qstrcmp(context.category, "kv.relay") != 0)
        return;
    QMutexLocker lock(&capturedLock);
    capturedDebug << text;
}

// Captures the relay room's debug lines while it lives.
struct DebugCapture
{
    DebugCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kv.relay.debug=true"));
        QMutexLocker lock(&capturedLock);
        capturedDebug.clear();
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
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        // A log folder of this run's own: another run of the suite may share
        // the machine.
        QVERIFY(configDir.isValid());
        QVERIFY(kv::ensureLogDirectory());
    }

    void init() { QFile::remove(kv::logDirectory() + QStringLiteral("/log.txt")); }

    void cleanup()
    {
        if (sender)
            sender->close();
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
        openSender(ports.base());
        queue(*sender, 42, {bytes});

        QUdpSocket &receiver = ports.receiver(42);
        QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), WAIT_MS);
        const QNetworkDatagram datagram = receiver.receiveDatagram();
        QCOMPARE(datagram.data(), bytes);
        QCOMPARE(datagram.senderPort(), int(ports.base()));
        QCOMPARE(datagram.senderAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(logTexts().value(0), QStringLiteral("Starting logging"));
    }

    void packetsLeaveInArrivalOrder_data()
    {
        // Batches below the hand-over size are sent by the caller, larger
        // ones by the sender thread; a small queue holds the caller back.
        // Each row stays well inside a receive buffer that is not read
        // while the packets are sent.
        QTest::addColumn<QList<int>>("batchSizes");
        QTest::addColumn<int>("queueLimit");
        const int large = int(UDPBroadcast::HANDOVER_BATCH);
        QTest::newRow("small batches") << QList<int>{1, 3, 1, 2} << 0;
        QTest::newRow("large batches") << QList<int>{large, 2 * large} << 0;
        QTest::newRow("small after large") << QList<int>{large, 1, 2, large, 1} << 0;
        QTest::newRow("full queue") << QList<int>(2, large + 3) << 8;
    }

    void packetsLeaveInArrivalOrder()
    {
        QFETCH(QList<int>, batchSizes);
        QFETCH(int, queueLimit);
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({7}));
        openSender(ports.base(), size_t(queueLimit));
        QList<QByteArray> sent;
        for (const int size : batchSizes) {
            const QList<QByteArray> batch = numbered(int(sent.size()), size);
            queue(*sender, 7, batch);
            sent += batch;
        }
        QCOMPARE(receiveAll(ports.receiver(7), int(sent.size())), sent);
        QCOMPARE(sender->failedPackets(), uint64_t(0));
    }

    void failedSendsAreLoggedOncePerRadioAndCounted_data()
    {
        QTest::addColumn<int>("padding"); // good packets around the failing ones
        QTest::newRow("sent by the caller") << 0;
        QTest::newRow("sent by the sender thread") << int(UDPBroadcast::HANDOVER_BATCH);
    }

    void failedSendsAreLoggedOncePerRadioAndCounted()
    {
        QFETCH(int, padding);
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({42, 43, 44}));
        openSender(ports.base());
        const QByteArray tooLarge(70000, 'x'); // larger than any UDP datagram
        queue(*sender, 44, numbered(0, padding));
        queue(*sender, 42, {tooLarge, tooLarge});
        queue(*sender, 43, {tooLarge});
        queue(*sender, 42, {tooLarge});
        QTRY_COMPARE_WITH_TIMEOUT(sender->failedPackets(), uint64_t(4), WAIT_MS);
        QVERIFY(sender->failingError() != 0);
        QVERIFY2(sender->telemetryStatus().startsWith(QStringLiteral("Failing: ")),
                 qPrintable(sender->telemetryStatus()));
        queue(*sender, 42, {"after"});

        QCOMPARE(receiveAll(ports.receiver(42), 1), QList<QByteArray>{"after"});
        QCOMPARE(receiveAll(ports.receiver(44), padding).size(), padding);
        QTRY_COMPARE_WITH_TIMEOUT(sender->failingError(), 0, WAIT_MS);
        QCOMPARE(sender->telemetryStatus(), QStringLiteral("Transmitting"));
        QTRY_COMPARE_WITH_TIMEOUT(logTexts().size(), 4, WAIT_MS);
        const QStringList texts = logTexts();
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

    void unparsableAddressLeavesItDown()
    {
        sender = std::make_unique<UDPBroadcast>(QStringLiteral("not-an-address"));
        sender->open();
        QVERIFY(!sender->isOpen());
        QCOMPARE(logTexts(), QStringList({QStringLiteral("Starting logging"),
                                          QStringLiteral("Failed to bind to udp socket")}));
        queue(*sender, 1, {"dropped"}); // harmless
        QCOMPARE(sender->telemetryStatus(), QStringLiteral("Down"));
        QCOMPARE(sender->failedPackets(), uint64_t(0));
    }

    void bindFailureIsRetried()
    {
        // The taken base port stands for an address that is not there yet.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({0, 9}));
        openSender(ports.base());
        QVERIFY(sender->isOpen());
        QVERIFY(sender->bindError() != 0);
        queue(*sender, 9, {"lost", "lost"});
        QCOMPARE(sender->failedPackets(), uint64_t(2));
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
        QCOMPARE(sender->bindError(), 0);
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
        openSender(ports.base());
        {
            const DebugCapture capture;
            for (int round = 0; round < 2; ++round) {
                for (const int32_t serial : {65536 + 42, 42 - 65536, 0, 65535 - ports.base() + 1})
                    queue(*sender, serial, {"wrong radio"});
            }
        }
        queue(*sender, 42, {"right radio"});

        // A wrapped packet would have arrived first.
        QCOMPARE(receiveAll(ports.receiver(42), 1), QList<QByteArray>{"right radio"});
        QCOMPARE(capturedDebug.size(), 4); // one line per radio
        QVERIFY(capturedDebug[0].startsWith(QStringLiteral("Radio 65578 ")));
    }

    void closeEndsTheRunAndOpenBindsAgain()
    {
        // The run's end sends what is queued, leaves the port free and takes
        // nothing more; the next join's open() binds again.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({3}));
        openSender(ports.base());
        const QList<QByteArray> queued = numbered(0, 2 * int(UDPBroadcast::HANDOVER_BATCH));
        queue(*sender, 3, queued);
        sender->close();
        QVERIFY(!sender->isOpen());
        QCOMPARE(sender->telemetryStatus(), QStringLiteral("Down"));
        QUdpSocket sameSource;
        QVERIFY(sameSource.bind(QHostAddress::LocalHost, ports.base()));
        sameSource.close();
        queue(*sender, 3, {"after the end"});

        sender->open();
        QVERIFY(sender->isOpen());
        queue(*sender, 3, {"next run"});
        // The receiver had room for the whole queue, so all of it left
        // before the end, in order; the packet of the closed run never leaves.
        const QList<QByteArray> received = receiveUntil(ports.receiver(3), "next run");
        QCOMPARE(received, queued + QList<QByteArray>{"next run"});
    }

private:
    void openSender(uint16_t basePort, size_t queueLimit = 0)
    {
        sender = std::make_unique<UDPBroadcast>(QStringLiteral("127.0.0.1"), basePort);
        if (queueLimit > 0)
            sender->setQueueLimit(queueLimit);
        sender->open();
    }

    // What arrives up to and with the packet last.
    static QList<QByteArray> receiveUntil(QUdpSocket &socket, const QByteArray &last)
    {
        QList<QByteArray> received;
        QDeadlineTimer deadline(WAIT_MS);
        while ((received.isEmpty() || received.last() != last) && !deadline.hasExpired()) {
            if (socket.waitForReadyRead(50) || socket.hasPendingDatagrams()) {
                while (socket.hasPendingDatagrams() &&
                       (received.isEmpty() || received.last() != last))
                    received << socket.receiveDatagram().data();
            }
        }
        return received;
    }

    kv::test::TempConfigDir configDir;
    std::unique_ptr<UDPBroadcast> sender;
};

QTEST_GUILESS_MAIN(TestUdpBroadcast)
#include "tst_udpbroadcast.moc"
