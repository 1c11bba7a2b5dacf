#include "ConfigDirectory.h"
#include "LoopbackPorts.h"
#include "UDPBroadcast.h"

#include <QFile>
#include <QLoggingCategory>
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
    QFile file(kv::configDirectory() + QStringLiteral("/log.txt"));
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

QStringList capturedDebug;

void captureDebug(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg && qstrcmp(context.category, "kv.relay") == 0)
        capturedDebug << text;
}

} // namespace

class TestUdpBroadcast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(kv::ensureConfigDirectory());
    }

    void init()
    {
        QFile::remove(kv::configDirectory() + QStringLiteral("/log.txt"));
        sender = std::make_unique<UDPBroadcast>();
        sender->setAddress(QStringLiteral("127.0.0.1"));
    }

    void cleanup()
    {
        sender->requestInterruption();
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
        sender->queueTelemetry(42, bytes.toStdString());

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
        const QList<QByteArray> sent{"one", "two", "three"};
        for (const QByteArray &packet : sent)
            sender->queueTelemetry(7, packet.toStdString());
        sender->start();
        QCOMPARE(receiveAll(ports.receiver(7), 3), sent);
    }

    void failedSendDropsOnlyThatPacket()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({42}));
        sender->setBasePort(ports.base());
        sender->queueTelemetry(42, std::string(70000, 'x')); // larger than any UDP datagram
        sender->queueTelemetry(42, "after");
        sender->start();

        QCOMPARE(receiveAll(ports.receiver(42), 1), QList<QByteArray>{"after"});
        const QStringList texts = logTexts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(
                     QStringLiteral("Failed to transmit telemetry packet for radio 42 -> ")),
                 qPrintable(texts[1]));
        bool numeric = false;
        texts[1].section(QStringLiteral(" -> "), 1).toInt(&numeric);
        QVERIFY(numeric);
    }

    void bindFailureEndsThread_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("takeBasePort");
        QTest::newRow("base port taken") << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("not an IPv4 address") << QStringLiteral("not-an-address") << false;
    }

    void bindFailureEndsThread()
    {
        QFETCH(QString, address);
        QFETCH(bool, takeBasePort);
        kv::test::LoopbackPorts ports;
        if (takeBasePort) {
            QVERIFY(ports.open({0}));
            sender->setBasePort(ports.base());
        }
        sender->setAddress(address);
        sender->start();
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS))); // the thread ends by itself
        QCOMPARE(logTexts(), QStringList({QStringLiteral("Starting logging"),
                                          QStringLiteral("Failed to bind to udp socket")}));
        sender->queueTelemetry(1, "dropped"); // harmless once the thread has ended
    }

    void radiosWithoutUsablePortAreLeftOut()
    {
        // 65536 + 42 and 42 - 65536 would wrap onto base + 42 in 16 bits.
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({42}));
        sender->setBasePort(ports.base());
        QLoggingCategory::setFilterRules(QStringLiteral("kv.relay.debug=true"));
        capturedDebug.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        for (int round = 0; round < 2; ++round) {
            for (const int32_t serial : {65536 + 42, 42 - 65536, 0, 65535 - ports.base() + 1})
                sender->queueTelemetry(serial, "wrong radio");
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        sender->queueTelemetry(42, "right radio");
        sender->start();

        QCOMPARE(receiveAll(ports.receiver(42), 1), QList<QByteArray>{"right radio"});
        QVERIFY(!ports.receiver(42).waitForReadyRead(2 * UDPBroadcast::IDLE_PAUSE_MS));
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
            sender->queueTelemetry(5, packet.toStdString());
            QCOMPARE(receiveAll(receiver, 1), QList<QByteArray>{packet});
            // Nothing else arrives; meanwhile the sender ends its pause after
            // sending, finds the queue empty and waits.
            QVERIFY(!receiver.waitForReadyRead(10 * UDPBroadcast::SENT_PAUSE_MS));
        }

        // The request alone is noticed at the end of the pause; a packet
        // queued after it ends the pause, and the thread then stops.
        sender->requestInterruption();
        sender->queueTelemetry(5, "wake");
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS)));
    }

    void interruptionWithPacketsQueued()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({3}));
        sender->setBasePort(ports.base());
        sender->start();
        sender->queueTelemetry(3, "first");
        QCOMPARE(receiveAll(ports.receiver(3), 1), QList<QByteArray>{"first"});

        QList<QByteArray> queued;
        for (int i = 0; i < 200; ++i) {
            queued << QByteArray::number(i);
            sender->queueTelemetry(3, queued.last().toStdString());
        }
        sender->requestInterruption();
        QVERIFY(sender->wait(QDeadlineTimer(WAIT_MS)));
        sender->queueTelemetry(3, "after the end");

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
