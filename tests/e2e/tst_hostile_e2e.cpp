// kv-relay and the window against a service that misbehaves: each must stay
// up, keep its memory and its logs bounded, quit promptly, and hand the
// telemetry server it starts neither a socket nor the password.

#include "ChildProgram.h"
#include "ConfigDirectory.h"
#include "HostileService.h"
#include "LogFile.h"
#include "LoginDialog.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "NotifyListener.h"
#include "Settings.h"
#include "TempConfigDir.h"
#include "WaitUntil.h"
#include "WorkerClient.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace kv;
using namespace kv::test;
using Fault = HostileService::Fault;

namespace {

constexpr const char *USER = "ada@example.org";
constexpr const char *PASSWORD = "Demo-pass1";
constexpr int JOIN_WAIT_MS = 30000;
// Generous: they catch a hang, not a speed.
constexpr int FAULT_WAIT_MS = 60000;
// What quitting may take, from Ctrl+Q or SIGTERM to the end.
constexpr int QUIT_BOUND_MS = 2000;
// Resident memory that a fault may add to kv-relay. Before the limits,
// 500,000 radios outside the team added 44 MiB to it.
constexpr qint64 RELAY_RSS_GROWTH_BOUND = 16 * 1024 * 1024;
// The window's test process holds the service as well, with its send buffers
// (12 MB for 200,000 radios). Before the limits, 2,000 refusals added 350 MiB.
constexpr qint64 WINDOW_RSS_GROWTH_BOUND = 48 * 1024 * 1024;
#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer holds freed memory back: resident memory tells nothing there.
constexpr bool RSS_BOUNDED = false;
#else
constexpr bool RSS_BOUNDED = true;
#endif

// Resident memory of a process, in bytes; 0 when unknown.
qint64 residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QStringList socketsOf(qint64 pid)
{
    QStringList sockets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:")))
            sockets << fd + QStringLiteral(" -> ") + target;
    }
    return sockets;
}

// User and system CPU time of a process so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

// Brings loopback up in the namespace, drops SYNs to the port, then runs
// its arguments.
QString firewallScript()
{
    return QStringLiteral("set -e; ip link set lo up; nft add table inet kv; "
                          "nft add chain inet kv input '{ type filter hook input priority 0; }'; "
                          "nft add rule inet kv input tcp dport %1 tcp flags syn drop; "
                          "exec \"$@\"")
        .arg(HostileService::FIREWALLED_PORT);
}

bool firewallAvailable()
{
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("--net"), QStringLiteral("sh"), QStringLiteral("-c"),
                              firewallScript(), QStringLiteral("sh"), QStringLiteral("true")}) == 0;
}

QByteArray environmentOf(qint64 pid)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    return environ.open(QIODevice::ReadOnly) ? environ.readAll() : QByteArray();
}

} // namespace

class TestHostileService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void relay_data();
    void relay();
    void relayKeepsTheServicesTextsOnTheirLines();
    void window_data();
    void window();

private:
    void faults(bool window);
    // The program under test: its process id, whether it runs, and how it quits.
    struct Program
    {
        std::function<qint64()> pid;
        std::function<bool()> alive;
        std::function<void()> quit;
        std::function<QString()> output;
        // Connecting (for a host that drops the handshake).
        std::function<bool()> connecting;
        // Where its log files are.
        QString logDirectory;
        qint64 rssGrowthBound = 0;
    };
    void runFault(const Program &program, HostileService &service);
    bool prepare(HostileService &service);
    QString wrapperPath() const { return _dir->filePath(QStringLiteral("server.sh")); }
    qint64 serverPid() const;
    struct ServerView
    {
        QStringList sockets;
        bool hasPassword = false;
    };
    ServerView serverView() const;
    static qint64 largestLogSize(const QString &directory);

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<QUdpSocket> _sentinel;
    uint16_t _udpBase = 0;
};

void TestHostileService::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // The telemetry server: notes its process id and sleeps, keeping whatever it inherited.
    QFile wrapper(wrapperPath());
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("#!/bin/sh\necho $$ > '" +
                  _dir->filePath(QStringLiteral("server.pid")).toLocal8Bit() +
                  "'\nexec sleep 120\n");
    wrapper.close();
    QVERIFY(wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Radio 1's port receives the sentinel; base + 1 on a free port.
    _sentinel = std::make_unique<QUdpSocket>();
    for (int attempt = 0; attempt < 50 && _udpBase == 0; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, 0))
            continue;
        const uint16_t base = probe.localPort();
        probe.close();
        if (base < 65535 && _sentinel->bind(QHostAddress::LocalHost, base + 1))
            _udpBase = base;
    }
    QVERIFY(_udpBase != 0);
}

void TestHostileService::cleanup()
{
    if (const qint64 pid = serverPid())
        ::kill(pid_t(pid), SIGKILL);
    _sentinel.reset();
    _udpBase = 0;
    _dir.reset();
}

qint64 TestHostileService::serverPid() const
{
    QFile file(_dir->filePath(QStringLiteral("server.pid")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

void TestHostileService::faults(bool window)
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("count");
    // The relay's "cause: " line for a fault that ends connections, in words.
    QTest::addColumn<QString>("cause");
    QTest::newRow("8,000 refusals") << Fault::Refusals << 8000 << QString();
    QTest::newRow("2 MB without framing")
        << Fault::Garbage << 2000000 << QStringLiteral("the service sent data this client cannot read");
    QTest::newRow("radios outside the team")
        << Fault::UnknownSerials << (window ? 200000 : 500000) << QString();
    QTest::newRow("silence after the join")
        << Fault::Silence << 0 << QStringLiteral("the service stopped answering");
    QTest::newRow("closed after each join")
        << Fault::CloseAfterJoin << 0 << QStringLiteral("the service closed the connection");
    QTest::newRow("2,000 VERSION after the join") << Fault::VersionStorm << 2000 << QString();
    QTest::newRow("handshakes dropped") << Fault::DroppedHandshakes << 0 << QString();
    if (!window)
        QTest::newRow("handshakes dropped by a firewall")
            << Fault::FirewalledHandshakes << 0 << QString();
    // The window's test process holds the flood's send buffers too.
    QTest::newRow("quit during a flood of the team's telemetry")
        << Fault::TelemetryFlood << (window ? 50000 : 200000) << QString();
}

void TestHostileService::relay_data()
{
    faults(false);
}

void TestHostileService::window_data()
{
    faults(true);
}

void TestHostileService::runFault(const Program &program, HostileService &service)
{
    if (service.joins()) {
        QVERIFY(service.waitForJoin(JOIN_WAIT_MS));
        QVERIFY(waitUntil([&] { return serverPid() != 0; }, JOIN_WAIT_MS));
    } else {
        QVERIFY(waitUntil(program.connecting, JOIN_WAIT_MS));
    }
    const qint64 rssBefore = residentBytes(program.pid());
    const double cpuBefore = cpuSeconds(program.pid());
    QVERIFY(rssBefore > 0);

    // Every figure first, so that a failing run still reports them all.
    const bool played = service.play(*_sentinel, FAULT_WAIT_MS);
    const bool alive = program.alive();
    const qint64 growth = residentBytes(program.pid()) - rssBefore;
    const double cpu = cpuSeconds(program.pid()) - cpuBefore;
    const qint64 largestLog = largestLogSize(program.logDirectory);
    const ServerView server = serverView();
    QElapsedTimer quitting;
    quitting.start();
    program.quit();
    const qint64 quitMs = quitting.elapsed();
    qInfo().noquote() << QStringLiteral("figures: played %1, RSS %2 KiB more, CPU %3 s, largest "
                                        "log %4 bytes, server sockets %5, server has "
                                        "KV_PASSWORD %6, quit in %7 ms")
                             .arg(played)
                             .arg(growth / 1024)
                             .arg(cpu, 0, 'f', 2)
                             .arg(largestLog)
                             .arg(server.sockets.size())
                             .arg(server.hasPassword)
                             .arg(quitMs);

    QVERIFY2(played, qPrintable(service.lastProblem() + QLatin1Char('\n') + program.output()));
    QVERIFY(alive);
    QVERIFY2(!RSS_BOUNDED || growth < program.rssGrowthBound,
             qPrintable(QStringLiteral("%1 bytes more").arg(growth)));
    QVERIFY(largestLog <= LogFile::MAX_SIZE);
    QVERIFY2(quitMs < QUIT_BOUND_MS, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitMs)));
    if (service.joins()) {
        QCOMPARE(server.sockets, QStringList());
        QVERIFY(!server.hasPassword);
        // The server outlives the client, without anything of the client's.
        QCOMPARE(serverView().sockets, QStringList());
    }
}

TestHostileService::ServerView TestHostileService::serverView() const
{
    const qint64 pid = serverPid();
    return {socketsOf(pid), environmentOf(pid).contains("KV_PASSWORD")};
}

qint64 TestHostileService::largestLogSize(const QString &directory)
{
    qint64 largest = 0;
    for (const char *name : {"logwc.txt", "logwc.txt.1", "log.txt", "log.txt.1"})
        largest =
            qMax(largest, QFileInfo(directory + QLatin1Char('/') + QLatin1String(name)).size());
    return largest;
}

void TestHostileService::relay()
{
    QFETCH(Fault, fault);
    QFETCH(int, count);
    HostileService service(fault, count);
    QVERIFY(service.listen());

    ChildProgram relay;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_PASSWORD"), QLatin1String(PASSWORD));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir->filePath(QStringLiteral("config")));
    // The relay's state folder is where checkLogs() looks for the window's logs.
    environment.insert(QStringLiteral("STATE_DIRECTORY"),
                       _dir->filePath(QStringLiteral("config/korvane-vantix")));
    relay.setEnvironment(environment);
    relay.setWorkingDirectory(_dir->path());
    const QStringList arguments{QStringLiteral("--host"),
                                QStringLiteral("127.0.0.1"),
                                QStringLiteral("--port"),
                                QString::number(service.port()),
                                QStringLiteral("--interface"),
                                QStringLiteral("127.0.0.1"),
                                QStringLiteral("--user"),
                                QLatin1String(USER),
                                QStringLiteral("--udp-base-port"),
                                QString::number(_udpBase),
                                QStringLiteral("--open-server"),
                                QStringLiteral("--server-program"),
                                wrapperPath()};
    if (fault == Fault::FirewalledHandshakes) {
        if (!firewallAvailable())
            QSKIP("no network namespace with nftables here (needs root and nft)");
        // Each step execs the next, so the relay keeps the process id.
        QVERIFY(relay.start(QStringLiteral("unshare"),
                            QStringList{QStringLiteral("--net"), QStringLiteral("sh"),
                                        QStringLiteral("-c"), firewallScript(),
                                        QStringLiteral("sh"), QStringLiteral(KV_RELAY_PROGRAM)} +
                                arguments));
    } else {
        QVERIFY(relay.start(QStringLiteral(KV_RELAY_PROGRAM), arguments));
    }

    // The relay keeps no copy of the password in its environment block either.
    QVERIFY(waitUntil([&] { return relay.output().contains(QStringLiteral("status: ")); },
                      JOIN_WAIT_MS));
    QVERIFY(!environmentOf(relay.processId()).contains(PASSWORD));

    Program program;
    program.pid = [&] { return relay.processId(); };
    program.alive = [&] { return relay.processId() != 0; };
    program.quit = [&] { QVERIFY(relay.terminate(QUIT_BOUND_MS * 5)); };
    program.output = [&] { return relay.output().right(3000); };
    program.logDirectory = _dir->filePath(QStringLiteral("config/korvane-vantix"));
    program.rssGrowthBound = RELAY_RSS_GROWTH_BOUND;
    program.connecting = [&] {
        return relay.output().contains(QStringLiteral("status: Connecting..."));
    };
    runFault(program, service);
    QVERIFY2(relay.exitedNormally() && relay.exitCode() == 0,
             qPrintable(relay.output().right(2000)));
    QVERIFY(!relay.output().contains(QLatin1String(PASSWORD)));
    QFETCH(QString, cause);
    if (!cause.isEmpty())
        QVERIFY2(relay.output().contains(QStringLiteral("cause: ") + cause),
                 qPrintable(relay.output().right(2000)));
}

// Team, user and error texts with line ends, a journal priority prefix and
// terminal escapes: each stays on its own line in the journal, the status,
// the metrics and the log files.
void TestHostileService::relayKeepsTheServicesTextsOnTheirLines()
{
    const QString forged = QStringLiteral("\n<0>kv-relay: forged emergency line\x1b[2J\r\x1b[31m");
    ScriptedService service;
    service.script.teams = {{7, (QStringLiteral("Ops") + forged).toStdString()}};
    QVERIFY(service.listen());
    NotifyListener manager;
    QVERIFY(manager.isListening());
    const QString state = _dir->filePath(QStringLiteral("state"));
    const QString metrics = _dir->filePath(QStringLiteral("kv-relay.prom"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("KV_PASSWORD"), QLatin1String(PASSWORD));
    environment.insert(QStringLiteral("STATE_DIRECTORY"), state);
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), manager.address());
    ChildProgram relay;
    relay.setEnvironment(environment);
    relay.setWorkingDirectory(_dir->path());
    // JOURNAL_STREAM names the pipe the output goes to, as systemd sets it.
    QVERIFY(relay.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1) exec \"$0\" \"$@\" 2>&1"),
         QStringLiteral(KV_RELAY_PROGRAM), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
         QStringLiteral("--port"), QString::number(service.port()), QStringLiteral("--interface"),
         QStringLiteral("127.0.0.1"), QStringLiteral("--user"), QLatin1String(USER) + forged,
         QStringLiteral("--udp-base-port"), QString::number(_udpBase),
         QStringLiteral("--metrics-file"), metrics}));
    // The service runs on this loop: waited for by spinning it.
    const auto printed = [&relay](const QString &text) {
        return waitUntil([&] { return relay.output().contains(text); }, JOIN_WAIT_MS);
    };
    QVERIFY2(printed(QStringLiteral("joined team Ops")), qPrintable(relay.output()));
    Message failed(code(MessageType::FAILED));
    failed.setU32("what", code(MessageType::CLUSTER_USERS));
    failed.setString("msg", (QStringLiteral("refused") + forged).toStdString());
    service.send(failed);
    QVERIFY2(printed(QStringLiteral("Request Failed: refused")), qPrintable(relay.output()));
    QVERIFY(waitUntil(
        [&] {
            const QByteArrayList &messages = manager.messages();
            return std::any_of(messages.cbegin(), messages.cend(), [](const QByteArray &message) {
                return message.startsWith("STATUS=Joined team Ops\\n<0>kv-relay");
            });
        },
        JOIN_WAIT_MS));
    QVERIFY(relay.terminate());

    // Each line carries the relay's own priority; the text shows its escapes.
    const QString escaped = QStringLiteral("\\n<0>kv-relay: forged emergency line\\e[2J\\r\\e[31m");
    const QString output = relay.output();
    QVERIFY2(!output.contains(QChar(0x1b)) && !output.contains(QLatin1Char('\r')),
             qPrintable(output));
    static const QRegularExpression relayLine(QStringLiteral("^<[3-6]>\\S"));
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(relayLine.match(line).hasMatch(), qPrintable(line));
    for (const QString &expected : {QStringLiteral("<6>relay: ") + QLatin1String(USER) + escaped,
                                    QStringLiteral("<6>joined team Ops") + escaped,
                                    QStringLiteral("<4>Request Failed: refused") + escaped})
        QVERIFY2(output.contains(expected), qPrintable(expected + QLatin1Char('\n') + output));
    for (const QByteArray &message : manager.messages())
        QVERIFY2(!message.contains('\n') && !message.contains('\x1b'), message.constData());

    // The text format's escapes on top: every line a sample or a comment.
    QFile metricsFile(metrics);
    QVERIFY(metricsFile.open(QIODevice::ReadOnly));
    const QString samples = QString::fromUtf8(metricsFile.readAll());
    QVERIFY2(samples.contains(QStringLiteral(
                 "kv_relay_team_info{relay=\"default\",id=\"7\",name=\"Ops\\\\n<0>")),
             qPrintable(samples));
    static const QRegularExpression sample(
        QStringLiteral("^(# (HELP|TYPE) kv_relay_\\w+ .+|"
                       "kv_relay_\\w+\\{relay=\"default\"[^\\x00-\\x1f]*\\} \\S+)$"));
    for (const QString &line : samples.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(sample.match(line).hasMatch(), qPrintable(line));

    for (const char *name : {"logwc.txt", "log.txt"}) {
        QFile log(state + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(log.open(QIODevice::ReadOnly));
        for (const QByteArray &line : log.readAll().split('\n'))
            QVERIFY2(line.isEmpty() || (line.startsWith('[') && !line.contains('\x1b')),
                     line.constData());
    }
}

void TestHostileService::window()
{
    QFETCH(Fault, fault);
    QFETCH(int, count);
    HostileService service(fault, count);
    QVERIFY(service.listen());

    qputenv(Settings::SERVICE_HOST_ENV, "127.0.0.1");
    qputenv(Settings::SERVICE_PORT_ENV, QByteArray::number(service.port()));
    qputenv(Settings::TELEMETRY_SERVER_ENV, wrapperPath().toLocal8Bit());
    // Whatever the user's environment holds, the server is not to see it.
    qputenv("KV_PASSWORD", PASSWORD);
    ModalWatcher modals;
    MainWindow::Options options;
    options.hostInterfaces = QList<HostInterface>{{"test-lo", false, {QHostAddress("127.0.0.1")}}};
    options.udpBasePort = _udpBase;
    options.systemTray = false;
    auto window = std::make_unique<MainWindow>(options);
    window->show();
    auto *login = window->findChild<LoginDialog *>();
    QVERIFY(login);
    login->_leUsername->setText(QLatin1String(USER));
    login->_lePassword->setText(QLatin1String(PASSWORD));
    login->_chkQ7->setChecked(true);
    QTest::mouseClick(login->okButton, Qt::LeftButton);

    Program program;
    program.pid = [] { return QCoreApplication::applicationPid(); };
    program.alive = [&] { return window != nullptr; };
    program.output = [] { return QString(); };
    program.logDirectory = logDirectory();
    program.rssGrowthBound = WINDOW_RSS_GROWTH_BOUND;
    program.connecting = [&] {
        const auto *worker = window->findChild<WorkerClient *>();
        return worker && worker->isRunning();
    };
    program.quit = [&] {
        // File > Quit, the action of Ctrl+Q, whichever window is active.
        window->findChild<QAction *>(QStringLiteral("actFileQuit"))->trigger();
        QVERIFY(waitUntil([&] { return !window->isVisible(); }, QUIT_BOUND_MS * 5));
        window.reset();
    };
    runFault(program, service);
    qunsetenv("KV_PASSWORD");
    qunsetenv(Settings::TELEMETRY_SERVER_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    qunsetenv(Settings::SERVICE_HOST_ENV);
}

QTEST_MAIN(TestHostileService)
#include "tst_hostile_e2e.moc"
