#include "ChildProgram.h"
#include "StandInServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <optional>
#include <vector>

using namespace kv::test;

namespace {

constexpr int FLOOD_COUNT = 3000;
constexpr int FLOOD_RATE = 2000; // per second: well within what loopback takes
constexpr int PACKET_SIZE = 64;
constexpr int RADIO_COUNT = 3; // team Green of the seed: radios 1, 2, 3
constexpr int LONG_WAIT_MS = 30000;
constexpr const char *RELAY_USER = "relay@e2e.example";
constexpr const char *RELAY_PASSWORD = "Pw-relay1";

// A UDP base port on 127.0.0.1 that is free together with base + offset for
// each offset; a bounded number of tries.
std::optional<uint16_t> freeUdpBase(const std::vector<int> &offsets)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int base = 0;
        {
            QUdpSocket probe;
            if (probe.bind(QHostAddress::LocalHost, 0))
                base = probe.localPort();
        }
        std::vector<std::unique_ptr<QUdpSocket>> held;
        bool all = base > 0 && base + offsets.back() <= 65535;
        for (size_t i = 0; all && i < offsets.size(); ++i) {
            held.push_back(std::make_unique<QUdpSocket>());
            all = held.back()->bind(QHostAddress::LocalHost, uint16_t(base + offsets[i]),
                                    QAbstractSocket::DontShareAddress);
        }
        if (all)
            return uint16_t(base);
    }
    return std::nullopt;
}

} // namespace

class TestRelayEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void relaysEveryDatagramAcrossAReconnection();
    void refusalsEndTheRelay_data();
    void refusalsEndTheRelay();

private:
    bool startService(ChildProgram &service, const QStringList &arguments);
    void startRelay(ChildProgram &relay, const QString &password, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> _dir;
    quint16 _servicePort = 0;
};

void TestRelayEndToEnd::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

bool TestRelayEndToEnd::startService(ChildProgram &service, const QStringList &arguments)
{
    const QString listen = QStringLiteral("127.0.0.1:%1").arg(_servicePort);
    if (!service.start(QStringLiteral(KV_DEVSERVICE_PROGRAM),
                       QStringList{QStringLiteral("--listen"), listen, QStringLiteral("--seed"),
                                   QStringLiteral(KV_E2E_SEED)} +
                           arguments))
        return false;
    static const QRegularExpression line(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QRegularExpressionMatch match = service.waitForMatch(line);
    _servicePort = quint16(match.captured(1).toUInt());
    return match.hasMatch() && _servicePort != 0;
}

void TestRelayEndToEnd::startRelay(ChildProgram &relay, const QString &password,
                                   const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_PASSWORD"), password);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir->filePath(QStringLiteral("config")));
    relay.setEnvironment(environment);
    relay.setWorkingDirectory(_dir->path());
    QVERIFY(relay.start(QStringLiteral(KV_RELAY_PROGRAM),
                        QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--port"), QString::number(_servicePort),
                                    QStringLiteral("--interface"), QStringLiteral("127.0.0.1")} +
                            arguments));
}

// The stand-in server needs a moment to listen after the first join, and
// whatever is sent before that is lost, as with the real server. So the
// first service sends no telemetry; once the stand-in listens it is replaced
// by a flooding one on the same port, and the relay's rejoin carries the
// flood: every datagram sent must arrive.
void TestRelayEndToEnd::relaysEveryDatagramAcrossAReconnection()
{
    const std::optional<uint16_t> base = freeUdpBase({0, 1, 2, 3});
    QVERIFY(base);
    StandInServer server(_dir->path(), QStringLiteral(KV_Q7_RECEIVER_PROGRAM));
    QVERIFY(server.writeWrapper());

    auto quietService = std::make_unique<ChildProgram>();
    QVERIFY(startService(*quietService,
                         {QStringLiteral("--telemetry-interval"), QStringLiteral("3600000")}));
    ChildProgram relay;
    startRelay(relay, QLatin1String(RELAY_PASSWORD),
               {QStringLiteral("--user"), QLatin1String(RELAY_USER),
                QStringLiteral("--udp-base-port"), QString::number(*base),
                QStringLiteral("--open-server"), QStringLiteral("--server-program"),
                server.wrapperPath(), QStringLiteral("--stats"), QStringLiteral("0.2")});
    QVERIFY2(relay.waitForOutput(QStringLiteral("joined team Green: 3 radios")),
             qPrintable(relay.output()));
    const QRegularExpressionMatch started = relay.waitForMatch(
        QRegularExpression(QStringLiteral("telemetry server started: .* -f (\\S+)")));
    QVERIFY2(started.hasMatch(), qPrintable(relay.output()));
    const QString configFile = started.captured(1);
    QVERIFY(QFile::exists(configFile));
    QVERIFY2(server.waitUntilReady(LONG_WAIT_MS), qPrintable(server.output()));

    QVERIFY(quietService->terminate());
    quietService.reset();
    ChildProgram floodService;
    QVERIFY(startService(floodService, {QStringLiteral("--flood"), QString::number(FLOOD_RATE),
                                        QStringLiteral("--count"), QString::number(FLOOD_COUNT)}));

    const auto joinedTwice = [](const QString &output) {
        return output.count(QStringLiteral("joined team Green")) >= 2;
    };
    QVERIFY2(relay.waitUntil(joinedTwice, LONG_WAIT_MS), qPrintable(relay.output()));
    QVERIFY(relay.output().contains(QStringLiteral("reconnecting in")));
    QVERIFY(floodService.waitForOutput(QStringLiteral("flood: %1 messages sent").arg(FLOOD_COUNT),
                                       LONG_WAIT_MS));
    QVERIFY2(relay.waitForOutput(QStringLiteral("traffic: total %1 packets").arg(FLOOD_COUNT),
                                 LONG_WAIT_MS),
             qPrintable(relay.output()));

    QVERIFY(relay.terminate());
    QVERIFY(relay.exitedNormally());
    QCOMPARE(relay.exitCode(), 0);
    QVERIFY(relay.output().contains(QStringLiteral("relay stopped")));
    QVERIFY2(!QFile::exists(configFile), "the configuration file outlived the relay");

    QVERIFY2(server.stop(LONG_WAIT_MS), qPrintable(server.output()));
    const QJsonArray items = server.summary().value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), RADIO_COUNT);
    qint64 total = 0;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString name = item.value(QStringLiteral("name")).toString();
        const qint64 datagrams = item.value(QStringLiteral("datagrams")).toInteger();
        QVERIFY2(datagrams == FLOOD_COUNT / RADIO_COUNT, qPrintable(name));
        QCOMPARE(item.value(QStringLiteral("bytes")).toInteger(), datagrams * PACKET_SIZE);
        QCOMPARE(item.value(QStringLiteral("sequenced")).toInteger(), datagrams);
        QCOMPARE(item.value(QStringLiteral("lost")).toInteger(), 0);
        QCOMPARE(item.value(QStringLiteral("duplicates")).toInteger(), 0);
        QCOMPARE(item.value(QStringLiteral("reordered")).toInteger(), 0);
        total += datagrams;
    }
    QCOMPARE(total, qint64(FLOOD_COUNT));
}

void TestRelayEndToEnd::refusalsEndTheRelay_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");

    QTest::newRow("wrong password") << QString::fromLatin1(RELAY_USER) << "not-it" << QStringList()
                                    << 2 << "Login: Authentication failed.";
    QTest::newRow("unknown team") << QString::fromLatin1(RELAY_USER)
                                  << QString::fromLatin1(RELAY_PASSWORD)
                                  << QStringList{"--team", "Amber"} << 3
                                  << "Team: unknown team \"Amber\"; the account's teams: Green (5)";
    QTest::newRow("several teams, none named")
        << "split@e2e.example"
        << "Pw-split2" << QStringList() << 3
        << "Team: the account has several teams, choose one with --team: Green (5), Amber (6)";
    QTest::newRow("no team") << "none@e2e.example"
                             << "Pw-none3" << QStringList() << 3
                             << "Login: Login successful, however you do are not assigned";
}

void TestRelayEndToEnd::refusalsEndTheRelay()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    _servicePort = 0;
    ChildProgram service;
    QVERIFY(startService(service, {}));
    ChildProgram relay;
    startRelay(relay, password, QStringList{QStringLiteral("--user"), user} + extra);
    QVERIFY2(relay.waitForExit(LONG_WAIT_MS), qPrintable(relay.output()));
    QVERIFY(relay.exitedNormally());
    QCOMPARE(relay.exitCode(), exitCode);
    QVERIFY2(relay.output().contains(line), qPrintable(relay.output()));
    QVERIFY(!relay.output().contains(QStringLiteral("reconnecting")));
}

QTEST_GUILESS_MAIN(TestRelayEndToEnd)
#include "tst_relay_e2e.moc"
