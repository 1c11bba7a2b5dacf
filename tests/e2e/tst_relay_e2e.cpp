/*
 * Runs the built kv-relay as a child process and checks what it shows to the outside: printed
 * lines, exit codes, forwarded datagrams, metrics, logs, lock file and service manager
 * notifications. In the main case telemetry goes from kv-devservice through the relay to UDP ports
 * on loopback, where kv-q7-receiver counts it and reports a JSON summary. Cases that need a
 * service call startService() first, since it sets the _servicePort that the relay's arguments
 * then carry. That port outlives a case, while init() gives each case and data row a new temporary
 * directory. The last cases need no service and check start-up limits, linked libraries, version
 * and help.
 */
#include "ChildProgram.h"
#include "KvVersion.h"
#include "NotifyListener.h"
#include "StandInServer.h"
#include "TelemetryServerDefault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

using namespace kv::test;

namespace {

// Must stay a multiple of RADIO_COUNT: the receiver check expects 3000 / 3 = 1000 datagrams for
// each radio. At FLOOD_RATE the flood takes about 1.5 seconds.
constexpr int FLOOD_COUNT = 3000;
constexpr int FLOOD_RATE = 2000; // per second: well within what loopback takes
// Bytes of one datagram as the receiver counts them: 1000 datagrams make 64000 bytes for a radio.
constexpr int PACKET_SIZE = 64;
// The waits for "joined team Green: 3 radios" spell this number out, so a change of the seed has
// to reach them too.
constexpr int RADIO_COUNT = 3; // team Green of the seed: radios 1, 2, 3
constexpr int LONG_WAIT_MS = 30000;
// This account and password have to match the seed file: the joins depend on it, and so does the
// "wrong password" row, which pairs this user with another password.
constexpr const char *RELAY_USER = "relay@e2e.example";
constexpr const char *RELAY_PASSWORD = "Pw-relay1";

// A UDP base port on 127.0.0.1 that is free together with base + offset for
// each offset; a bounded number of tries.
std::optional<uint16_t> freeUdpBase(const std::vector<int> &offsets)
{
    // A try fails as a whole when one of the ports is taken, and the next one starts from a new
    // base. With offsets 0 to 3 and a base of 40000, the ports 40000 to 40003 must all bind.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int base = 0;
        {
            // Port 0 lets the system pick a free port. The probe closes at the end of this block;
            // otherwise it would still hold the base when offset 0 is bound exclusively below.
            QUdpSocket probe;
            if (probe.bind(QHostAddress::LocalHost, 0))
                base = probe.localPort();
        }
        // Keeps every port of this try bound until all are tested. The sockets close on return, so
        // the caller gets port numbers that the receiver can bind, not a reservation.
        std::vector<std::unique_ptr<QUdpSocket>> held;
        // Takes the last offset for the largest, so the list must be ascending and not empty. With
        // a last offset of 3, base 65532 still fits (65535) and base 65533 is given up.
        bool all = base > 0 && base + offsets.back() <= 65535;
        for (size_t i = 0; all && i < offsets.size(); ++i) {
            held.push_back(std::make_unique<QUdpSocket>());
            all = held.back()->bind(QHostAddress::LocalHost, uint16_t(base + offsets[i]),
                                    QAbstractSocket::DontShareAddress);
        }
        if (all)
            return uint16_t(base);
    }
    // The callers check the result with QVERIFY before they use it.
    return std::nullopt;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, all on one object, and a slot
// ending in _data supplies the rows for the slot of the same name.
class TestRelayEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void relaysEveryDatagramAcrossAReconnection();
    void refusalsEndTheRelay_data();
    void refusalsEndTheRelay();
    void runsAsAService_data();
    void runsAsAService();
    void signalsOfAService_data();
    void signalsOfAService();
    void noUsableInterfaceHasItsOwnExitCode();
    void oneRelayPerStateFolder();
    void anOutageIsNoError();
    void tooFewDescriptorsIsAClearError();
    void linksNeitherWidgetsNorGui();
    void versionOfEachTool_data();
    void versionOfEachTool();
    void helpNamesThisPlatformsServer();

private:
    bool startService(ChildProgram &service, const QStringList &arguments);
    // Returns void because QVERIFY needs that. A failed start leaves only this helper, not the
    // test, so callers follow it with a wait that checks the relay's output or exit.
    void startRelay(ChildProgram &relay, const QString &password, const QStringList &arguments);

    // The home of wrapper, configuration, state and logs of the current case; its files go when
    // the next init() replaces it.
    std::unique_ptr<QTemporaryDir> _dir;
    // Both input and output of startService(): 0 asks for a free port, another value asks for that
    // port again. init() does not reset it, so a case that wants a new port sets it to 0.
    quint16 _servicePort = 0;
};

void TestRelayEndToEnd::init()
{
    // Runs before each data row as well, so no row finds the lock, logs or metrics of the one
    // before.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

// Starts kv-devservice with the test seed and learns its port from its output. True means that it
// is listening and that _servicePort holds the real port, so a relay can be started right away.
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
    // Without a match the captured text is empty and converts to 0, so a failed start also leaves
    // the port at 0.
    _servicePort = quint16(match.captured(1).toUInt());
    return match.hasMatch() && _servicePort != 0;
}

void TestRelayEndToEnd::startRelay(ChildProgram &relay, const QString &password,
                                   const QStringList &arguments)
{
    // Starts from the test's own environment and passes the password there, not on the command
    // line. The two XDG folders point into _dir, which puts the relay's state into state/kv-relay
    // there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_PASSWORD"), password);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), _dir->filePath(QStringLiteral("state")));
    // Set when the tests themselves run under a service manager; inherited, these two would change
    // the state folder and the form of the printed lines that the cases expect.
    environment.remove(QStringLiteral("STATE_DIRECTORY"));
    environment.remove(QStringLiteral("JOURNAL_STREAM"));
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
    // Offset 0 is the base itself; 1 to 3 are the ports of the three radios.
    const std::optional<uint16_t> base = freeUdpBase({0, 1, 2, 3});
    QVERIFY(base);
    StandInServer server(_dir->path(), QStringLiteral(KV_Q7_RECEIVER_PROGRAM));
    QVERIFY(server.writeWrapper());

    // Held by pointer so that it can be ended and dropped in mid-test, before its successor
    // listens on the same port.
    auto quietService = std::make_unique<ChildProgram>();
    QVERIFY(startService(*quietService,
                         {QStringLiteral("--telemetry-interval"), QStringLiteral("3600000")}));
    ChildProgram relay;
    // The --stats interval is needed for the "traffic: total" line that the test waits for further
    // down.
    startRelay(relay, QLatin1String(RELAY_PASSWORD),
               {QStringLiteral("--user"), QLatin1String(RELAY_USER),
                QStringLiteral("--udp-base-port"), QString::number(*base),
                QStringLiteral("--open-server"), QStringLiteral("--server-program"),
                server.wrapperPath(), QStringLiteral("--stats"), QStringLiteral("0.2")});
    QVERIFY2(relay.waitForOutput(QStringLiteral("joined team Green: 3 radios")),
             qPrintable(relay.output()));
    // The path after -f is captured up to the next white space: it is the configuration file that
    // the relay wrote for the telemetry server.
    const QRegularExpressionMatch started = relay.waitForMatch(
        QRegularExpression(QStringLiteral("telemetry server started: .* -f (\\S+)")));
    QVERIFY2(started.hasMatch(), qPrintable(relay.output()));
    const QString configFile = started.captured(1);
    QVERIFY(QFile::exists(configFile));
    // In the relay's state folder, not its working directory.
    QCOMPARE(QFileInfo(configFile).absolutePath(),
             _dir->filePath(QStringLiteral("state/kv-relay")));
    // The relay's working directory is _dir, so a file written relative to it would show up here.
    QVERIFY(QDir(_dir->path()).entryList({QStringLiteral("*.q7cfg")}, QDir::Files).isEmpty());
    // The relay's line tells only that the wrapper was started. The receiver behind it opens its
    // ports later, and the flood must not begin before that.
    QVERIFY2(server.waitUntilReady(LONG_WAIT_MS), qPrintable(server.output()));

    // The old service must be gone before the new one can bind its port. _servicePort still holds
    // that port, so the relay's retries reach the new service without any change to its arguments.
    QVERIFY(quietService->terminate());
    quietService.reset();
    ChildProgram floodService;
    QVERIFY(startService(floodService, {QStringLiteral("--flood"), QString::number(FLOOD_RATE),
                                        QStringLiteral("--count"), QString::number(FLOOD_COUNT)}));

    // The output is kept from the start, so it still contains the first join; waiting for the text
    // alone would succeed at once. The second occurrence is the rejoin.
    const auto joinedTwice = [](const QString &output) {
        return output.count(QStringLiteral("joined team Green")) >= 2;
    };
    QVERIFY2(relay.waitUntil(joinedTwice, LONG_WAIT_MS), qPrintable(relay.output()));
    // The drop is told before the retry it leads to.
    const QString output = relay.output();
    // indexOf() gives the first place of each text. If "reconnecting in" is missing it gives -1,
    // and the comparison fails then as well.
    const qsizetype dropped = output.indexOf(QStringLiteral("status: Disconnected"));
    QVERIFY2(dropped >= 0 && dropped < output.indexOf(QStringLiteral("reconnecting in")),
             qPrintable(output));
    // First the service must have sent everything, then the relay must have counted it. The total
    // can be exactly 3000 because the first service contributed no packets.
    QVERIFY(floodService.waitForOutput(QStringLiteral("flood: %1 messages sent").arg(FLOOD_COUNT),
                                       LONG_WAIT_MS));
    QVERIFY2(relay.waitForOutput(QStringLiteral("traffic: total %1 packets").arg(FLOOD_COUNT),
                                 LONG_WAIT_MS),
             qPrintable(relay.output()));

    // The relay is stopped before the server, so the check of the configuration file sees what the
    // relay's orderly stop leaves behind.
    QVERIFY(relay.terminate());
    QVERIFY(relay.exitedNormally());
    QCOMPARE(relay.exitCode(), 0);
    QVERIFY(relay.output().contains(QStringLiteral("relay stopped")));
    // The server may read it again at any time: it stays.
    QVERIFY2(QFile::exists(configFile), "the configuration file went with the relay");

    // The receiver reports its counts when it is ended, so summary() is read only after stop() has
    // seen it finish.
    QVERIFY2(server.stop(LONG_WAIT_MS), qPrintable(server.output()));
    const QJsonArray items = server.summary().value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), RADIO_COUNT);
    qint64 total = 0;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString name = item.value(QStringLiteral("name")).toString();
        const qint64 datagrams = item.value(QStringLiteral("datagrams")).toInteger();
        // Checked for each radio, not just in total: 3000 / 3 = 1000. A surplus on one port could
        // otherwise hide a loss on another.
        QVERIFY2(datagrams == FLOOD_COUNT / RADIO_COUNT, qPrintable(name));
        QCOMPARE(item.value(QStringLiteral("bytes")).toInteger(), datagrams * PACKET_SIZE);
        // All datagrams have to be sequenced, or the zeros below would say little: without
        // sequence numbers neither a loss nor a duplicate can be noticed.
        QCOMPARE(item.value(QStringLiteral("sequenced")).toInteger(), datagrams);
        QCOMPARE(item.value(QStringLiteral("lost")).toInteger(), 0);
        QCOMPARE(item.value(QStringLiteral("duplicates")).toInteger(), 0);
        QCOMPARE(item.value(QStringLiteral("reordered")).toInteger(), 0);
        total += datagrams;
    }
    QCOMPARE(total, qint64(FLOOD_COUNT));
}

// Each row is an account or option that the service or the relay turns down, with the exit code
// and a part of the text that must be printed.
void TestRelayEndToEnd::refusalsEndTheRelay_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");

    // In these rows exit code 2 stands for a login that is refused or of no use to this client,
    // and 3 for an account without a team that the relay can settle on.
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
    // Only the beginning of the message is given; the test looks for it with contains(), so the
    // rest of the line may vary.
    QTest::newRow("no team") << "none@e2e.example"
                             << "Pw-none3" << QStringList() << 3
                             << "Login: Login successful, however you are not assigned";
    QTest::newRow("no team, an invitation")
        << "invited@e2e.example"
        << "Pw-invited5" << QStringList() << 3
        << "Team Invites: pending invitations to Amber (6); review them in the client.";
    QTest::newRow("service administrator")
        << "service@e2e.example"
        << "Pw-service4" << QStringList() << 2
        << "Error: Cannot execute this command with this client.";
}

void TestRelayEndToEnd::refusalsEndTheRelay()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    // Each row takes a new port instead of asking for the one that the previous row's service has
    // just left.
    _servicePort = 0;
    ChildProgram service;
    QVERIFY(startService(service, {}));
    ChildProgram relay;
    // The extra options are empty except in the row that names an unknown team.
    startRelay(relay, password, QStringList{QStringLiteral("--user"), user} + extra);
    QVERIFY2(relay.waitForExit(LONG_WAIT_MS), qPrintable(relay.output()));
    QVERIFY(relay.exitedNormally());
    QCOMPARE(relay.exitCode(), exitCode);
    QVERIFY2(relay.output().contains(line), qPrintable(relay.output()));
    // A refusal is final. Unlike a lost connection, it must end the relay without a retry, which
    // would only repeat the same refusal.
    QVERIFY(!relay.output().contains(QStringLiteral("reconnecting")));
}

void TestRelayEndToEnd::runsAsAService_data()
{
    QTest::addColumn<bool>("rootHome");
    // Decides both on the notification socket with its watchdog and on whether JOURNAL_STREAM
    // matches the relay's output.
    QTest::addColumn<bool>("journal");
    QTest::addColumn<bool>("stats");
    QTest::newRow("HOME=/, under the journal and a service manager") << true << true << true;
    QTest::newRow("empty HOME, on a terminal, metrics without stats") << false << false << false;
}

// As the unit starts it: no desktop session, a state folder, the options in a
// file, the password in a credential file; under the journal, with the
// manager's notification socket and watchdog.
void TestRelayEndToEnd::runsAsAService()
{
    QFETCH(bool, rootHome);
    QFETCH(bool, journal);
    QFETCH(bool, stats);
    const std::optional<uint16_t> base = freeUdpBase({0, 1, 2, 3});
    QVERIFY(base);
    ChildProgram service;
    // Telemetry has to flow here, because the row with stats waits for the time of a radio's last
    // packet in the metrics.
    QVERIFY(startService(service, {QStringLiteral("--telemetry-interval"), QStringLiteral("50")}));

    const QDir dir(_dir->path());
    // The last part of the state folder and the name of the configuration file are both "red", the
    // relay label that the metrics checks expect.
    QVERIFY(dir.mkpath(QStringLiteral("home")) && dir.mkpath(QStringLiteral("state/red")) &&
            dir.mkpath(QStringLiteral("credentials")));
    const QString home = rootHome ? QStringLiteral("/") : dir.filePath(QStringLiteral("home"));
    // Taken before the relay starts, so that the comparison at the end shows whether it created
    // anything in /.
    const QStringList rootEntries =
        QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::Hidden);
    QFile password(dir.filePath(QStringLiteral("credentials/password")));
    QVERIFY(password.open(QIODevice::WriteOnly));
    // The file ends with a line end, as an editor would leave it. The login succeeds only if the
    // relay does not take it for a part of the password.
    password.write(QByteArray(RELAY_PASSWORD) + '\n');
    password.close();
    const QString metrics = dir.filePath(QStringLiteral("metrics.prom"));
    QFile config(dir.filePath(QStringLiteral("red.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The port in the file is overridden by the command line.
    config.write(QStringLiteral("# the relay of team Green\n"
                                "host=127.0.0.1\nport=1\nuser=%1\npassword-file=%2\n"
                                "interface=127.0.0.1\nudp-base-port=%3\nteam=Green\n"
                                "metrics-file=%4\n%5")
                     .arg(QLatin1String(RELAY_USER), password.fileName())
                     .arg(*base)
                     .arg(metrics, stats ? QStringLiteral("stats=0.2\n") : QString())
                     .toUtf8());
    // Closing writes out the buffered text; the relay reads the file as soon as it starts.
    config.close();

    NotifyListener manager;
    QVERIFY(manager.isListening());
    // Built from nothing, so the relay sees only the variables inserted here and none of a desktop
    // session. PATH is needed by the shell below to find stat.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("STATE_DIRECTORY"),
                       dir.filePath(QStringLiteral("state/red")));
    // Off the journal, an inherited JOURNAL_STREAM names another stream.
    environment.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
    if (journal) {
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), manager.address());
        // In microseconds, so the manager expects a sign of life at least every 0.2 seconds and
        // the wait for WATCHDOG=1 is short.
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
    }
    const QStringList arguments{QStringLiteral("--config"), config.fileName(),
                                QStringLiteral("--port"), QString::number(_servicePort)};
    ChildProgram relay;
    relay.setEnvironment(environment);
    relay.setWorkingDirectory(_dir->path());
    // Under the journal, JOURNAL_STREAM names the very pipe the relay's
    // output goes to, as systemd sets it.
    if (journal)
        QVERIFY(relay.start(QStringLiteral("/bin/sh"),
                            QStringList{QStringLiteral("-c"),
                                        QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i "
                                                       "/proc/$$/fd/1) exec \"$0\" \"$@\""),
                                        QStringLiteral(KV_RELAY_PROGRAM)} +
                                arguments));
    else
        QVERIFY(relay.start(QStringLiteral(KV_RELAY_PROGRAM), arguments));
    QVERIFY2(relay.waitForOutput(QStringLiteral("joined team Green: 3 radios")),
             qPrintable(relay.output()));
    // Makes a condition for waitUntil() that ignores the printed output and reads the metrics file
    // anew on each call. A file that does not exist yet counts as "not yet". The text is captured
    // by value because the condition outlives this call.
    const auto metricsHold = [&](const QByteArray &text) {
        return [&metrics, text](const QString &) {
            QFile file(metrics);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
        };
    };
    // Traffic shows at the interval; the join and its radios at once.
    QVERIFY(relay.waitUntil(
        metricsHold(stats ? "kv_relay_last_packet_timestamp_seconds{relay=\"red\",radio=\"1\"}"
                          : "kv_relay_bytes_total{relay=\"red\",radio=\"3\"} 0\n")));
    if (journal) {
        // READY=1 ends the manager's wait for the start, the STATUS line is what it displays, and
        // WATCHDOG=1 keeps it from taking the relay for hung.
        QVERIFY(manager.waitFor(QByteArrayLiteral("READY=1")));
        QVERIFY(manager.waitFor(QByteArrayLiteral("STATUS=Joined team Green (5), UDP: ")));
        QVERIFY(manager.waitFor(QByteArrayLiteral("WATCHDOG=1")));
    }
    QFile file(metrics);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString running = QString::fromUtf8(file.readAll());
    file.close();
    // Entries that end in a line end fix the value. Those that end in a space check only that the
    // sample exists, since counts such as the bytes of radio 3 depend on timing.
    for (const char *expected : {"kv_relay_connected{relay=\"red\"} 1\n",
                                 "kv_relay_state{relay=\"red\",state=\"Joined\"} 1\n",
                                 "kv_relay_state{relay=\"red\",state=\"Stopped\"} 0\n",
                                 "kv_relay_team_info{relay=\"red\",id=\"5\",name=\"Green\"} 1\n",
                                 "kv_relay_reconnections_total{relay=\"red\"} 0\n",
                                 "kv_relay_udp_send_failures_total{relay=\"red\"} ",
                                 "# TYPE kv_relay_packets_total counter\n",
                                 "kv_relay_bytes_total{relay=\"red\",radio=\"3\"} "})
        QVERIFY2(running.contains(QLatin1String(expected)), expected);

    QVERIFY(relay.terminate());
    QCOMPARE(relay.exitCode(), 0);
    if (journal)
        QVERIFY(manager.waitFor(QByteArrayLiteral("STOPPING=1")));
    // With the socket passed there must be messages, and without it there must be none: isEmpty()
    // is compared with the opposite of journal.
    QVERIFY(manager.messages().isEmpty() == !journal);

    const QString output = relay.output();
    // A local time with its offset, or Z for UTC, before the relay's first line. The pattern is
    // anchored at the start, so only that line is checked.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d) relay: "));
    // The journal stamps lines itself and wants a priority prefix, of which <6> is
    // "informational". On a terminal the relay prints the time instead. The "\n" in the second
    // check makes sure that the prefix opens the line.
    if (journal) {
        QVERIFY2(output.startsWith(QStringLiteral("<6>relay: ")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("\n<6>joined team Green")), qPrintable(output));
    } else {
        QVERIFY2(stamp.match(output).hasMatch(), qPrintable(output));
    }
    // Traffic lines appear exactly when stats are on; the other row shows that metrics do not
    // depend on them.
    QCOMPARE(output.contains(QStringLiteral("traffic: ")), stats);

    // The relay's end is in the file: a stopped relay does not look healthy.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Opened by name a second time, so this reads the file as the stopped relay left it and not
    // the earlier content.
    const QString final = QString::fromUtf8(file.readAll());
    for (const char *expected : {"kv_relay_connected{relay=\"red\"} 0\n",
                                 "kv_relay_state{relay=\"red\",state=\"Stopped\"} 1\n",
                                 "kv_relay_state{relay=\"red\",state=\"Joined\"} 0\n"})
        QVERIFY2(final.contains(QLatin1String(expected)), expected);
    // No partly written sibling of the metrics file may stay behind.
    QVERIFY(dir.entryList({QStringLiteral("metrics.prom.*")}).isEmpty());

    // The logs went into the state folder, and nothing into HOME.
    const QDir state(dir.filePath(QStringLiteral("state/red")));
    QVERIFY(state.exists(QStringLiteral("logwc.txt")));
    QVERIFY(state.exists(QStringLiteral("log.txt")));
    // Root's home cannot be expected to be empty, so its entries are compared with the earlier
    // list. The temporary home was created empty and must still be.
    if (rootHome)
        QCOMPARE(QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::Hidden), rootEntries);
    else
        QVERIFY(QDir(home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Started carelessly (umask 000), the relay still keeps its files private
// (the metrics readable, writable by none but it);
// SIGHUP reopens its logs, SIGPIPE is ignored, and SIGINT and SIGTERM end it
// through its orderly stop.
void TestRelayEndToEnd::signalsOfAService_data()
{
    QTest::addColumn<QList<int>>("signalsSent"); // the last one ends the relay
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM};
    QTest::newRow("SIGINT") << QList<int>{SIGINT};
    QTest::newRow("SIGHUP reopens the logs") << QList<int>{SIGHUP, SIGTERM};
    // By default SIGPIPE kills a process. A relay that did not ignore it would fail the
    // exitedNormally() check, even though SIGTERM follows.
    QTest::newRow("SIGPIPE is ignored") << QList<int>{SIGPIPE, SIGTERM};
}

void TestRelayEndToEnd::signalsOfAService()
{
    QFETCH(QList<int>, signalsSent);
    const std::optional<uint16_t> base = freeUdpBase({0, 1, 2, 3});
    QVERIFY(base);
    ChildProgram service;
    QVERIFY(startService(service, {QStringLiteral("--telemetry-interval"), QStringLiteral("50")}));
    const QString metrics = _dir->filePath(QStringLiteral("m.prom"));
    ChildProgram relay;
    {
        // A child inherits the mask of its parent, so it is cleared in the test process just for
        // the start. With mask 0 a file created with mode 0666 keeps it, and the relay has to
        // restrict its files by itself.
        const mode_t previousMask = umask(0);
        // Puts the old mask back at the end of the block, before the test goes on to anything
        // else.
        const auto restoreMask = qScopeGuard([previousMask] { umask(previousMask); });
        startRelay(relay, QLatin1String(RELAY_PASSWORD),
                   {QStringLiteral("--user"), QLatin1String(RELAY_USER),
                    QStringLiteral("--udp-base-port"), QString::number(*base),
                    QStringLiteral("--stats"), QStringLiteral("0.2"),
                    QStringLiteral("--metrics-file"), metrics});
    }
    QVERIFY2(relay.waitForOutput(QStringLiteral("joined team Green: 3 radios")),
             qPrintable(relay.output()));
    const QString state = _dir->filePath(QStringLiteral("state/kv-relay"));
    // The join may be printed before the metrics file exists, so its permissions can be read only
    // after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(metrics), LONG_WAIT_MS);
    // All bits of group and others. The owner's bits are left out, so a folder with 0700 and a log
    // with 0600 both give 0.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString &path : {state, state + QStringLiteral("/logwc.txt")})
        QVERIFY2((QFileInfo(path).permissions() & others) == 0, qPrintable(path));
    // The metrics hold no secret and are read by another account: 0644.
    QCOMPARE(QFileInfo(metrics).permissions() & others, QFile::ReadGroup | QFile::ReadOther);

    for (const int number : signalsSent) {
        QCOMPARE(::kill(pid_t(relay.processId()), number), 0);
        // The next signal may end the relay, so the reopening must be seen first. An ignored
        // SIGPIPE prints nothing to wait for.
        if (number == SIGHUP)
            QVERIFY2(relay.waitForOutput(QStringLiteral("log files reopened")),
                     qPrintable(relay.output()));
    }
    QVERIFY2(relay.waitForExit(), qPrintable(relay.output()));
    QVERIFY(relay.exitedNormally());
    QCOMPARE(relay.exitCode(), 0);
    QVERIFY2(relay.output().contains(QStringLiteral("relay stopped")), qPrintable(relay.output()));
}

void TestRelayEndToEnd::noUsableInterfaceHasItsOwnExitCode()
{
    ChildProgram relay;
    // A documentation address no interface of this host has; nothing is sent.
    startRelay(relay, QLatin1String(RELAY_PASSWORD),
               {QStringLiteral("--user"), QLatin1String(RELAY_USER), QStringLiteral("--interface"),
                QStringLiteral("192.0.2.1")});
    QVERIFY(relay.waitForExit());
    QCOMPARE(relay.exitCode(), 4);
}

// A second relay on the same state folder ends at once and names the first;
// a relay killed outright leaves a lock that the next one takes over.
void TestRelayEndToEnd::oneRelayPerStateFolder()
{
    const std::optional<uint16_t> base = freeUdpBase({0, 1, 2, 3});
    QVERIFY(base);
    ChildProgram service;
    QVERIFY(startService(service, {}));
    const QStringList arguments{QStringLiteral("--user"), QLatin1String(RELAY_USER),
                                QStringLiteral("--udp-base-port"), QString::number(*base)};
    ChildProgram first;
    startRelay(first, QLatin1String(RELAY_PASSWORD), arguments);
    QVERIFY2(first.waitForOutput(QStringLiteral("joined team Green")), qPrintable(first.output()));
    // Read while the first relay runs, because the second one's refusal has to quote it.
    const qint64 firstPid = first.processId();

    // A plain QProcess, since the refusal must be on standard error and standard output must stay
    // empty; both are read separately below.
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_PASSWORD"), QLatin1String(RELAY_PASSWORD));
    // The same state folder as startRelay() gives the first relay; with a different one there
    // would be no conflict to report.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), _dir->filePath(QStringLiteral("state")));
    environment.remove(QStringLiteral("STATE_DIRECTORY"));
    environment.remove(QStringLiteral("JOURNAL_STREAM"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KV_RELAY_PROGRAM),
                 QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--port"), QString::number(_servicePort),
                             QStringLiteral("--interface"), QStringLiteral("127.0.0.1")} +
                     arguments);
    QVERIFY(second.waitForFinished(LONG_WAIT_MS));
    QCOMPARE(second.exitCode(), 1);
    const QString refusal = QString::fromLocal8Bit(second.readAllStandardError());
    const QString folder = _dir->filePath(QStringLiteral("state/kv-relay"));
    // The text is compared up to "on "; what follows it is left open.
    QVERIFY2(refusal.startsWith(QStringLiteral("kv-relay: the state folder %1 is in use by another "
                                               "relay (kv-relay, process %2 on ")
                                    .arg(folder)
                                    .arg(firstPid)),
             qPrintable(refusal));
    QVERIFY(second.readAllStandardOutput().isEmpty());

    // Ends the relay without its orderly stop, so the lock file stays. That is checked first, or
    // the third relay would have no lock to take over.
    first.kill();
    QVERIFY(QFile::exists(folder + QStringLiteral("/kv-relay.lock")));
    ChildProgram third;
    startRelay(third, QLatin1String(RELAY_PASSWORD), arguments);
    QVERIFY2(third.waitForOutput(QStringLiteral("joined team Green")), qPrintable(third.output()));
    QVERIFY(third.terminate());
    QCOMPARE(third.exitCode(), 0);
    // The third relay stops in order and removes the lock, unlike the killed one.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/kv-relay.lock")));
}

// A service that cannot be reached: each failed attempt is a notice, the
// attempts count from 1, no line names the program's internals, and the
// manager hears each state once.
void TestRelayEndToEnd::anOutageIsNoError()
{
    {
        // Listening reserves a port that the system considers free. The server closes at the end
        // of the block, after which connections to that port are refused at once instead of timing
        // out.
        QTcpServer closed; // a port that refuses connections once closed
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        _servicePort = closed.serverPort();
    }
    NotifyListener manager;
    QVERIFY(manager.isListening());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("KV_PASSWORD"), QLatin1String(RELAY_PASSWORD));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), _dir->filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), manager.address());
    ChildProgram relay;
    relay.setEnvironment(environment);
    // The shell sets JOURNAL_STREAM to device and inode of its own standard output and then
    // becomes the relay: "$0" is the program and "$@" its arguments. 2>&1 joins standard error to
    // the same pipe, so the checks below cover both streams.
    QVERIFY(relay.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1) exec \"$0\" \"$@\" 2>&1"),
         QStringLiteral(KV_RELAY_PROGRAM), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
         QStringLiteral("--port"), QString::number(_servicePort), QStringLiteral("--interface"),
         QStringLiteral("127.0.0.1"), QStringLiteral("--user"), QLatin1String(RELAY_USER)}));
    // The third attempt needs several failures in a row, enough to show that the count goes up.
    QVERIFY2(relay.waitForOutput(QStringLiteral("(attempt 3)"), LONG_WAIT_MS),
             qPrintable(relay.output()));
    QVERIFY(relay.terminate());

    const QString output = relay.output();
    // <3> is the priority of an error. An outage is expected to pass, so it is reported with <5>,
    // a notice, as the next check demands.
    QVERIFY2(!output.contains(QStringLiteral("<3>")) && !output.contains(QStringLiteral("process")),
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("<5>connection: Failed to connect to server (")),
             qPrintable(output));
    static const QRegularExpression attempt(QStringLiteral("\\(attempt (\\d+)\\)"));
    QStringList attempts;
    for (QRegularExpressionMatchIterator it = attempt.globalMatch(output); it.hasNext();)
        attempts << it.next().captured(1);
    // Only the first three are compared, since further attempts may be printed before the relay
    // ends.
    QCOMPARE(attempts.mid(0, 3), (QStringList{"1", "2", "3"}));

    // The last message of an orderly stop; once it is here, the list copied next is complete.
    QVERIFY(manager.waitFor(QByteArrayLiteral("STOPPING=1")));
    const QByteArrayList messages = manager.messages();
    // The relay never joined, yet it reports ready, and just once: a manager waiting for the start
    // is not held up by the outage.
    QCOMPARE(messages.count(QByteArrayLiteral("READY=1")), 1);
    // Only neighbouring STATUS messages are compared, so a state may come back after a different
    // one. Empty at first, it cannot equal the first message.
    QByteArray previous;
    for (const QByteArray &message : messages) {
        if (!message.startsWith("STATUS="))
            continue;
        QVERIFY2(message != previous, message.constData());
        previous = message;
    }
    QVERIFY2(messages.contains(QByteArrayLiteral("STATUS=Reconnecting (attempt 1)")),
             qPrintable(messages.join('\n')));
}

// Started with far too few descriptors (ulimit -n 12), the relay says so and
// ends with the configuration status instead of crashing in its set-up.
void TestRelayEndToEnd::tooFewDescriptorsIsAClearError()
{
    QProcess relay;
    // Runs in the child between fork and exec, so the test keeps its own limit; only simple system
    // calls belong there. Soft and hard limit are both 12, which keeps an ordinary user's relay
    // from raising it again.
    relay.setChildProcessModifier([] {
        const rlimit tight{12, 12};
        setrlimit(RLIMIT_NOFILE, &tight);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_PASSWORD"), QLatin1String(RELAY_PASSWORD));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), _dir->filePath(QStringLiteral("state")));
    relay.setProcessEnvironment(environment);
    relay.start(QStringLiteral(KV_RELAY_PROGRAM),
                {QStringLiteral("--user"), QLatin1String(RELAY_USER), QStringLiteral("--host"),
                 QStringLiteral("127.0.0.1"), QStringLiteral("--interface"),
                 QStringLiteral("127.0.0.1")});
    QVERIFY(relay.waitForFinished(LONG_WAIT_MS));
    QCOMPARE(relay.exitStatus(), QProcess::NormalExit);
    QCOMPARE(relay.exitCode(), 1);
    // The whole of standard error is compared, so a second line, such as a warning from a library,
    // would fail the test too.
    QCOMPARE(QString::fromLocal8Bit(relay.readAllStandardError()),
             QStringLiteral("kv-relay: too few file descriptors: 12 allowed, at least 64 needed "
                            "(ulimit -n, LimitNOFILE=)\n"));
}

void TestRelayEndToEnd::linksNeitherWidgetsNorGui()
{
    QProcess readelf;
    // -d prints the dynamic section, which names the libraries that the program itself asks for,
    // not those that its libraries bring in.
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("-d"), QStringLiteral(KV_RELAY_PROGRAM)});
    if (!readelf.waitForStarted())
        QSKIP("readelf is not installed");
    QVERIFY(readelf.waitForFinished());
    const QString entries = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    // Proves that readelf printed a usable list. Empty output would pass the two checks below
    // without showing anything.
    QVERIFY(entries.contains(QStringLiteral("libQt6Core")));
    QVERIFY2(!entries.contains(QStringLiteral("libQt6Widgets")), qPrintable(entries));
    QVERIFY2(!entries.contains(QStringLiteral("libQt6Gui")), qPrintable(entries));
}

void TestRelayEndToEnd::versionOfEachTool_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("kv-relay") << QStringLiteral(KV_RELAY_PROGRAM) << "kv-relay";
    QTest::newRow("kv-devservice") << QStringLiteral(KV_DEVSERVICE_PROGRAM) << "kv-devservice";
    QTest::newRow("kv-q7-receiver") << QStringLiteral(KV_Q7_RECEIVER_PROGRAM) << "kv-q7-receiver";
}

void TestRelayEndToEnd::versionOfEachTool()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    QProcess tool;
    tool.start(program, {QStringLiteral("--version")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    // Compared as a whole: name, one space, the version of this build and a line end, as scripts
    // would parse it.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
             name + QLatin1Char(' ') + QStringLiteral(KV_VERSION) + QLatin1Char('\n'));
}

void TestRelayEndToEnd::helpNamesThisPlatformsServer()
{
    QProcess tool;
    // Holds nothing but the state folder, so the help has to work without HOME and the default it
    // shows cannot come from a setting of the user.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_STATE_HOME"), _dir->path());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KV_RELAY_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    // The help text wraps long lines.
    const QString help = QString::fromUtf8(tool.readAllStandardOutput()).simplified();
    // simplified() has turned each run of line breaks and spaces into one space, so a default that
    // was wrapped onto the next line is still found.
    QVERIFY2(help.contains(QStringLiteral("(default: %1)").arg(KV_DEFAULT_TELEMETRY_SERVER)),
             qPrintable(help));
#ifndef Q_OS_WIN
    QVERIFY2(!help.contains(QLatin1String(".exe")), qPrintable(help));
#endif
}

// Runs the tests on a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestRelayEndToEnd)
#include "tst_relay_e2e.moc"
