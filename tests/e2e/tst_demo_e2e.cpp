#include "ChildProgram.h"
#include "LoopbackPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using namespace kv::test;

namespace {

constexpr int LONG_WAIT_MS = 30000;
constexpr const char *MARKER_NAME = "KV_DEMO_TEST_RUN";
// Team Red of the demo seed: radios 101 to 104.
const std::vector<int> RADIO_PORT_OFFSETS{101, 102, 103, 104};

struct Process
{
    qint64 id;
    QString name;
};

// The processes that carry marker in their environment: everything a run
// started inherits it, detached or not. Only this user's are readable.
std::vector<Process> markedProcesses(const QByteArray &marker)
{
    std::vector<Process> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(marker))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromUtf8(comm.readAll().trimmed())
                                 : QString();
        found.push_back({id, name});
    }
    return found;
}

QString describe(const std::vector<Process> &processes)
{
    QStringList lines;
    for (const Process &process : processes)
        lines << QStringLiteral("%1 %2").arg(process.id).arg(process.name);
    return lines.join(QLatin1Char('\n'));
}

// The end of a run's output, short enough for a failure message.
QString tail(ChildProgram &run)
{
    return run.output().right(800);
}

bool contains(const std::vector<Process> &processes, const QString &name)
{
    return std::any_of(processes.begin(), processes.end(),
                       [&name](const Process &process) { return process.name == name; });
}

} // namespace

// scripts/demo as ./scripts/run runs it, with kv-relay standing in for the
// window: it logs in with "Open Q7", so the run has a service, a client and
// a detached stand-in telemetry server. However the run ends, none of them
// may be left.
class TestDemoEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runLeavesNoProcess_data();
    void runLeavesNoProcess();

private:
    // The entry every process of this case's run has in its environment.
    QByteArray marker() const { return QByteArray(MARKER_NAME) + '=' + _runId.toLatin1(); }

    std::unique_ptr<QTemporaryDir> _dir;
    QString _runId;
};

void TestDemoEndToEnd::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Whatever a failed case left behind is ended here, found by its marker.
void TestDemoEndToEnd::cleanup()
{
    for (const Process &process : markedProcesses(marker()))
        ::kill(pid_t(process.id), SIGKILL);
    _dir.reset();
}

void TestDemoEndToEnd::runLeavesNoProcess_data()
{
    QTest::addColumn<bool>("toClient");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("client quits") << true << SIGTERM << 0;
    QTest::newRow("run stopped by SIGTERM") << false << SIGTERM << 128 + SIGTERM;
    QTest::newRow("run interrupted (SIGINT)") << false << SIGINT << 128 + SIGINT;
    QTest::newRow("terminal closed (SIGHUP)") << false << SIGHUP << 128 + SIGHUP;
}

void TestDemoEndToEnd::runLeavesNoProcess()
{
    QFETCH(bool, toClient);
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);

    LoopbackPorts ports;
    QVERIFY(ports.open(RADIO_PORT_OFFSETS));
    ports.releaseReceivers();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KV_PASSWORD"));
    environment.remove(QStringLiteral("STATE_DIRECTORY"));
    environment.remove(QStringLiteral("JOURNAL_STREAM"));
    environment.insert(QString::fromLatin1(MARKER_NAME), _runId);
    environment.insert(QStringLiteral("TMPDIR"), _dir->path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), _dir->filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("KV_DEMO_CLIENT"), QStringLiteral(KV_DEMO_CLIENT));
    environment.insert(QStringLiteral("KV_RELAY_PROGRAM"), QStringLiteral(KV_RELAY_PROGRAM));
    environment.insert(QStringLiteral("KV_DEMO_UDP_BASE"), QString::number(ports.base()));

    ChildProgram run;
    run.setEnvironment(environment);
    QVERIFY(run.start(QStringLiteral(KV_DEMO_SCRIPT), {QStringLiteral(KV_BUILD_DIR)}));
    QVERIFY2(run.waitForOutput(QStringLiteral("ready: %1 items").arg(RADIO_PORT_OFFSETS.size()),
                               LONG_WAIT_MS),
             qPrintable(tail(run)));
    const std::vector<Process> running = markedProcesses(marker());
    for (const QString &name : {QStringLiteral("kv-devservice"), QStringLiteral("kv-relay"),
                                QStringLiteral("kv-q7-receiver")})
        QVERIFY2(contains(running, name), qPrintable(describe(running)));
    QVERIFY(!QDir(_dir->path()).entryList({QStringLiteral("korvane-vantix-run.*")}).isEmpty());

    const QRegularExpressionMatch client =
        QRegularExpression(QStringLiteral("client: (\\d+)")).match(run.output());
    QVERIFY(client.hasMatch());
    const qint64 target = toClient ? client.captured(1).toLongLong() : run.processId();
    QCOMPARE(::kill(pid_t(target), signalNumber), 0);
    QVERIFY2(run.waitForExit(LONG_WAIT_MS), qPrintable(tail(run)));
    QVERIFY(run.exitedNormally());
    QCOMPARE(run.exitCode(), exitCode);

    const std::vector<Process> left = markedProcesses(marker());
    QVERIFY2(left.empty(), qPrintable(describe(left) + QLatin1Char('\n') + tail(run)));
    QVERIFY(QDir(_dir->path()).entryList({QStringLiteral("korvane-vantix-run.*")}).isEmpty());
}

QTEST_GUILESS_MAIN(TestDemoEndToEnd)
#include "tst_demo_e2e.moc"
