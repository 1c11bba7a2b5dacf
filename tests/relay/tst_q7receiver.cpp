/*
 * Tests the statistics, the configuration reader and the receiver program that joins them. The
 * first tests feed ItemStats with datagrams built by sequenced() and fixed times, so their results
 * do not depend on the clock. The next ones parse configuration texts and check that an error
 * names the file and line. The last two run the program itself: once on a malformed file, and once
 * on free loopback ports, where real datagrams are sent and the JSON summary is read after it
 * ends.
 */
#include "ItemStats.h"
#include "LoopbackPorts.h"
#include "Q7Config.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using kv::ItemStats;

namespace {

constexpr int WAIT_MS = 10000;
// Nanoseconds in a millisecond.
constexpr int64_t MS = 1000 * 1000;
// The LL suffix makes the product 64 bits wide from the start; the result, 1.7e18, still fits a
// signed 64-bit integer.
constexpr int64_t NOW_NS = 1700000000LL * 1000 * MS;

// Bytes 0 to 7 hold the sequence number and 8 to 15 the send time, both little-endian, and the
// rest stays zero. The size must be at least 16, or the writes would run past the array.
QByteArray sequenced(quint64 sequence, int64_t sentNs, int size = ItemStats::SEQUENCE_LAYOUT_SIZE)
{
    QByteArray bytes(size, '\0');
    qToLittleEndian<quint64>(sequence, bytes.data());
    qToLittleEndian<quint64>(quint64(sentNs), bytes.data() + 8);
    return bytes;
}

void addTo(ItemStats &stats, const QByteArray &bytes, int64_t receivedNs)
{
    stats.add(bytes.constData(), bytes.size(), receivedNs);
}

kv::Q7Config read(const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return kv::readQ7Config(buffer, QStringLiteral("test.q7cfg"));
}

// Items are named "Radio 1", "Radio 2" and so on in the order of the addresses, which is also the
// order in which the summary is checked.
QByteArray configWith(const QList<QPair<QString, int>> &addresses)
{
    QByteArray text = "<?xml version=\"1.0\"?>\r\n<Telemetry>\r\n <Items>\r\n";
    int serial = 0;
    for (const auto &[name, port] : addresses) {
        text += QStringLiteral("  <Item Name=\"Radio %1\"><Input><Transport>"
                               "<Address name=\"%2\" port=\"%3\"/></Transport></Input></Item>\r\n")
                    .arg(++serial)
                    .arg(name)
                    .arg(port)
                    .toLatin1();
    }
    return text + " </Items>\r\n</Telemetry>\r\n";
}

// Returns an empty string when there is no loopback interface; the caller then leaves out the item
// that is addressed by name.
QString loopbackInterfaceName()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags() & QNetworkInterface::IsLoopBack)
            return interface.humanReadableName();
    }
    return QString();
}

} // namespace

class TestQ7Receiver : public QObject
{
    Q_OBJECT

private slots:
    void sequenceAnalysis_data()
    {
        QTest::addColumn<QList<quint64>>("arrivals");
        QTest::addColumn<quint64>("lost");
        QTest::addColumn<quint64>("duplicates");
        QTest::addColumn<quint64>("reordered");
        QTest::newRow("in order") << QList<quint64>{0, 1, 2, 3} << 0ull << 0ull << 0ull;
        // Numbers before the first one seen are not counted as lost, since a receiver may start in
        // the middle of a stream.
        QTest::newRow("starting late") << QList<quint64>{7, 8, 9} << 0ull << 0ull << 0ull;
        // 2 and 3 are missing between 1 and 4, which makes two lost.
        QTest::newRow("gap") << QList<quint64>{0, 1, 4} << 2ull << 0ull << 0ull;
        QTest::newRow("duplicate") << QList<quint64>{0, 1, 1, 2} << 0ull << 1ull << 0ull;
        // While 1 is outstanding it looks lost. Its late arrival has to take that loss back and
        // count as reordered instead.
        QTest::newRow("swapped") << QList<quint64>{0, 2, 1, 3} << 0ull << 0ull << 1ull;
        // The first late 1 is reordered, the second one a duplicate: a late number has to be
        // remembered once it has arrived.
        QTest::newRow("late duplicate") << QList<quint64>{0, 2, 1, 1, 3} << 0ull << 1ull << 1ull;
        // 0 is below the first number seen, yet it counts as reordered and changes nothing in the
        // loss.
        QTest::newRow("first arrives last") << QList<quint64>{1, 2, 0} << 0ull << 0ull << 1ull;
    }

    void sequenceAnalysis()
    {
        QFETCH(QList<quint64>, arrivals);
        QFETCH(quint64, lost);
        QFETCH(quint64, duplicates);
        QFETCH(quint64, reordered);
        ItemStats stats;
        // A send time 1 ms before the arrival keeps the datagrams within the plausible range, so
        // that they count as sequenced.
        for (const quint64 sequence : arrivals)
            addTo(stats, sequenced(sequence, NOW_NS - MS), NOW_NS);
        QCOMPARE(stats.datagrams(), quint64(arrivals.size()));
        QCOMPARE(stats.sequenced(), quint64(arrivals.size()));
        QCOMPARE(stats.lost(), lost);
        QCOMPARE(stats.duplicates(), duplicates);
        QCOMPARE(stats.reordered(), reordered);
    }

    void latencyPercentiles()
    {
        ItemStats stats;
        // The latencies run from 100 ms down to 1 ms, one sample each, so the percentile p is
        // simply the value at rank p * 100: 50 ms and 99 ms.
        for (int64_t i = 100; i >= 1; --i) // arrival order does not matter
            addTo(stats, sequenced(quint64(i), NOW_NS - i * MS), NOW_NS);
        QCOMPARE(stats.latencyPercentile(0.5), 50 * MS);
        QCOMPARE(stats.latencyPercentile(0.99), 99 * MS);
        QCOMPARE(stats.latencyMax(), 100 * MS);
        const QJsonObject latency = stats.toJson().value("latency_ns").toObject();
        // JSON numbers are doubles, which hold 99,000,000 exactly.
        QCOMPARE(latency.value("p99").toDouble(), double(99 * MS));
    }

    void datagramsWithoutTheLayoutAreOnlyCounted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("abc");
        QTest::newRow("no send time") << sequenced(1, 0);
        // Two hours off in either direction is too far for a send time, so the bytes are taken for
        // some other content.
        QTest::newRow("implausible send time") << sequenced(1, NOW_NS - 2 * 3600 * 1000 * MS);
        QTest::newRow("send time in the future") << sequenced(1, NOW_NS + 2 * 3600 * 1000 * MS);
        // As an unsigned value this is 2^63 + 1. Read as signed, subtracting it from the arrival
        // time would overflow, so it has to be refused before the latency is worked out.
        QTest::newRow("send time past the signed range") << sequenced(1, INT64_MIN + 1);
    }

    void datagramsWithoutTheLayoutAreOnlyCounted()
    {
        QFETCH(QByteArray, bytes);
        ItemStats stats;
        // Added twice: had the bytes been read as a sequence number, the second one would be a
        // duplicate.
        addTo(stats, bytes, NOW_NS);
        addTo(stats, bytes, NOW_NS);
        QCOMPARE(stats.datagrams(), 2ull);
        QCOMPARE(stats.bytes(), quint64(2 * bytes.size()));
        QCOMPARE(stats.sequenced(), 0ull);
        // Without a latency sample the key is left out, rather than written with zeros.
        QVERIFY(!stats.toJson().contains("latency_ns"));
    }

    void readsTheClientsFile()
    {
        QFile golden(QFINDTESTDATA("data/red-ethernet.q7cfg"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const kv::Q7Config config = kv::readQ7Config(golden, golden.fileName());
        QCOMPARE(config.error, QString());
        QCOMPARE(config.items.size(), 2);
        QCOMPARE(config.items[1].name, QStringLiteral("Radio 102"));
        QCOMPARE(config.items[1].addressName, QStringLiteral("Ethernet"));
        // The port is 13000 plus the serial 102.
        QCOMPARE(config.items[1].port, 13102);
        QCOMPARE(config.items[1].line, 29); // the Address element
    }

    void malformedFileNamesTheLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("mismatched tag") << QByteArray("<Telemetry>\n<Items>\n<Item Name=\"a\">\n"
                                                      "</Items>\n</Telemetry>\n")
                                        << "test.q7cfg:4: ";
        QTest::newRow("not XML") << QByteArray("\n\nplain text\n") << "test.q7cfg:3: ";
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<Other/>\n")
                                    << "test.q7cfg:2: root element is \"Other\"";
        // Reported at the line where the item starts, because the missing element has no line of
        // its own.
        QTest::newRow("item without address")
            << QByteArray("<Telemetry>\n<Items>\n<Item Name=\"a\">\n</Item>\n</Items>\n"
                          "</Telemetry>\n")
            << "test.q7cfg:3: item \"a\" has no Address";
        QTest::newRow("bad port")
            << QByteArray("<Telemetry><Items><Item Name=\"a\">\n\n<Address name=\"lo\" "
                          "port=\"70000\"/></Item></Items></Telemetry>\n")
            << "test.q7cfg:3: invalid port \"70000\"";
    }

    void malformedFileNamesTheLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const kv::Q7Config config = read(text);
        // Just the start is compared, so that the wording of the XML parser's own messages may
        // vary.
        QVERIFY2(config.error.startsWith(error), qPrintable(config.error));
        // An error leaves no items behind, not even those read before it.
        QVERIFY(config.items.isEmpty());
    }

    void programFailsOnMalformedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.q7cfg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Telemetry>\r\n<Items>\r\n</Telemetry>\r\n");
        // Closing flushes the text, so the program finds the whole file.
        file.close();
        QProcess receiver;
        receiver.start(QStringLiteral(KV_Q7_RECEIVER), {QStringLiteral("-f"), path});
        QVERIFY(receiver.waitForFinished(WAIT_MS));
        // Tells a regular exit with an error code from a crash, which could also give a code other
        // than 0.
        QCOMPARE(receiver.exitStatus(), QProcess::NormalExit);
        QVERIFY(receiver.exitCode() != 0);
        const QString error = QString::fromUtf8(receiver.readAllStandardError());
        QVERIFY2(error.contains(path + QStringLiteral(":3: ")), qPrintable(error));
    }

    void programCountsDatagrams()
    {
        kv::test::LoopbackPorts ports;
        QVERIFY(ports.open({0, 1}));
        // The ports were bound to prove that they are free. They have to be released here, or the
        // receiver program could not bind them.
        ports.releaseReceivers();
        const QString loopback = loopbackInterfaceName();
        QList<QPair<QString, int>> addresses{{QStringLiteral("127.0.0.1"), ports.base()}};
        if (!loopback.isEmpty())
            addresses.append({loopback, ports.base() + 1});

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.q7cfg"));
        const QString json = dir.filePath(QStringLiteral("summary.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(configWith(addresses));
        file.close();

        QProcess receiver;
        receiver.start(QStringLiteral(KV_Q7_RECEIVER),
                       {QStringLiteral("-f"), path, QStringLiteral("--json"), json,
                        QStringLiteral("--expect"), QStringLiteral("6")});
        QByteArray output;
        // One deadline covers both waiting loops below.
        QDeadlineTimer deadline(WAIT_MS);
        // A datagram sent before the program has bound its ports would be lost, so sending waits
        // for the "ready:" line. The loop also ends when the program stops early.
        while (!output.contains("ready:") && !deadline.hasExpired() &&
               receiver.state() != QProcess::NotRunning) {
            receiver.waitForReadyRead(100);
            output += receiver.readAllStandardOutput();
        }
        QVERIFY2(output.contains("ready:"), receiver.readAllStandardError().constData());

        QUdpSocket sender;
        // The real clock is needed here: the program compares the send time with its own time of
        // arrival.
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        // Five datagrams with the layout: 2 comes twice and 3 is missing, which gives the one
        // duplicate and one lost expected below.
        for (const quint64 sequence : {0, 1, 2, 2, 4})
            sender.writeDatagram(sequenced(sequence, now), QHostAddress::LocalHost, ports.base());
        sender.writeDatagram("abc", QHostAddress::LocalHost, ports.base());
        if (!loopback.isEmpty())
            sender.writeDatagram("xy", QHostAddress::LocalHost, ports.base() + 1);
        // The expected count is told once it is reached.
        while (!output.contains("received ") && !deadline.hasExpired() &&
               receiver.state() != QProcess::NotRunning) {
            receiver.waitForReadyRead(100);
            output += receiver.readAllStandardOutput();
        }
        // The program may report at 6, or at 7 if the datagram for the second item was counted by
        // then.
        QVERIFY2(QRegularExpression(QStringLiteral("^received [67] datagrams$"),
                                    QRegularExpression::MultilineOption)
                     .match(QString::fromUtf8(output))
                     .hasMatch(),
                 output.constData());

        // The program has to end normally on this request, because the summary is read after it
        // has exited.
        receiver.terminate();
        QVERIFY(receiver.waitForFinished(WAIT_MS));
        QCOMPARE(receiver.exitCode(), 0);
        QFile summaryFile(json);
        QVERIFY(summaryFile.open(QIODevice::ReadOnly));
        const QJsonArray items = QJsonDocument::fromJson(summaryFile.readAll())["items"].toArray();
        QCOMPARE(items.size(), addresses.size());
        const QJsonObject first = items[0].toObject();
        QCOMPARE(first["datagrams"].toInt(), 6);
        // Five full layouts and the 3 bytes of "abc".
        QCOMPARE(first["bytes"].toInt(), 5 * ItemStats::SEQUENCE_LAYOUT_SIZE + 3);
        QCOMPARE(first["sequenced"].toInt(), 5);
        QCOMPARE(first["duplicates"].toInt(), 1);
        QCOMPARE(first["lost"].toInt(), 1);
        QCOMPARE(first["reordered"].toInt(), 0);
        // Skipped here and not at the start, so that the checks of the first item still run.
        if (loopback.isEmpty())
            QSKIP("no loopback interface to look up by name");
        const QJsonObject second = items[1].toObject();
        // The item was given the interface by name; the summary shows the address that the name
        // was resolved to.
        QCOMPARE(second["address"].toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(second["datagrams"].toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestQ7Receiver)
#include "tst_q7receiver.moc"
