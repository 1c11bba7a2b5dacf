/*
 * Tests how kv::SingleInstance lets one running program hold a lock file and a local socket, while
 * a later start fails to acquire and makes the holder emit raiseRequested. Most tests play both
 * sides with objects in this one process; secondProgramStartExitsZero starts the real client
 * program twice instead. The environment variables decide where lock and socket go, so init()
 * points them into a temporary folder before a test makes its first instance, and cleanup() puts
 * the former values back. Clients and server often share one thread here, so an answer arrives
 * only while a wait runs the event loop.
 */
#include "FileMode.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using kv::SingleInstance;

namespace {

// Bounds each wait on the real client program in secondProgramStartExitsZero(): its start, its
// socket and its end.
constexpr int START_TIMEOUT_MS = 20000;

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondAsksFirstToRaise();
    void lockOfEndedInstanceIsTaken_data();
    void lockOfEndedInstanceIsTaken();
    void unusableRuntimeFolderFallsBackToOwn_data();
    void unusableRuntimeFolderFallsBackToOwn();
    void idleAndFloodingClientsAreClosed();
    void lockInTheWaySaysSoAndRuns();
    void secondProgramStartExitsZero_data();
    void secondProgramStartExitsZero();

private:
    // Stands for the runtime folder and also holds the cache and config folders of the tests, so
    // leftover locks and sockets vanish with it.
    std::unique_ptr<QTemporaryDir> runtime;
    QByteArray previousRuntime;
    QByteArray previousCache;
};

void TestSingleInstance::init()
{
    runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime->isValid());
    // Mode 0700. A runtime folder open to others is passed over for the cache folder, and the
    // tests that name files directly below runtime would then look in the wrong place.
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    previousCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    // Kept below runtime, so that the fallback folder is a fresh one for each test and not in the
    // user's own cache.
    qputenv("XDG_CACHE_HOME", (runtime->path() + "/cache").toLocal8Bit());
}

void TestSingleInstance::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    qputenv("XDG_CACHE_HOME", previousCache);
    runtime.reset();
}

// A runtime folder that is missing, shared or another user's is never
// used: the lock goes into a folder of the user's own in the cache folder.
void TestSingleInstance::unusableRuntimeFolderFallsBackToOwn_data()
{
    // The test compares kind with "unset" and "given away"; other text, here "0777", means a
    // folder of that mode which stays the user's own.
    QTest::addColumn<QString>("kind");
    QTest::newRow("unset") << "unset";
    QTest::newRow("open to all") << "0777";
    QTest::newRow("another user's") << "given away";
}

void TestSingleInstance::unusableRuntimeFolderFallsBackToOwn()
{
    QFETCH(QString, kind);
    const QString shared = runtime->path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkdir(shared));
    if (kind == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        const kv::test::FileMode::Result made =
            kv::test::FileMode::set(shared, 0777, kind == QLatin1String("given away"));
        // Changing a folder's owner normally takes root rights, so a row that cannot be set up is
        // skipped and not counted as a failure.
        if (made == kv::test::FileMode::NotPossible)
            QSKIP(kv::test::FileMode::SKIP_REASON);
        QCOMPARE(made, kv::test::FileMode::Done);
        qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
    }

    // Made after the environment is ready, since an instance knows its lock path before acquire(),
    // as lockInTheWaySaysSoAndRuns() relies on.
    SingleInstance first(QStringLiteral("kv-test"));
    QVERIFY(first.acquire());
    const QString own = runtime->path() + QStringLiteral("/cache/tst_singleinstance/instance");
    QCOMPARE(QFileInfo(first.lockPath()).absolutePath(), own);
    QCOMPARE(QFileInfo(first.serverPath()).absolutePath(), own);
    // In QFile's flags the last two hex digits are the rights of group and others. A folder of
    // mode 0750 would leave 0x0050 here and fail; 0700 leaves nothing.
    QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFile::Permissions());
    QVERIFY(QDir(shared).isEmpty());

    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    // The second instance has to arrive at the same fallback folder by itself. Otherwise it would
    // get a lock of its own and nobody would be raised.
    SingleInstance second(QStringLiteral("kv-test"));
    QVERIFY(!second.acquire());
    QVERIFY(raised.wait(5000));
}

// Connections are bounded: those beyond the limit are closed at once, idle
// ones after the answer time-out, one that sends anything but a request at
// once; the instance still answers a real request afterwards.
void TestSingleInstance::idleAndFloodingClientsAreClosed()
{
    SingleInstance first(QStringLiteral("kv-test"));
    QVERIFY(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    // Three times the limit, so that two thirds of the clients are surplus and have to be turned
    // away.
    constexpr int CLIENTS = 3 * SingleInstance::MAX_CONNECTIONS;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < CLIENTS; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(first.serverPath());
    }
    // Counts from the clients' side: a socket the instance has closed leaves ConnectedState once
    // the event loop has told it so.
    auto connectedCount = [&idle] {
        return int(std::count_if(idle.cbegin(), idle.cend(), [](const auto &socket) {
            return socket->state() == QLocalSocket::ConnectedState;
        }));
    };
    // First the surplus goes, then the clients within the limit, which send nothing and run into
    // the answer time-out. Three time-outs leave room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(connectedCount() <= SingleInstance::MAX_CONNECTIONS, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(connectedCount(), 0, 3 * SingleInstance::ANSWER_TIMEOUT_MS);

    QLocalSocket junk;
    junk.connectToServer(first.serverPath());
    QVERIFY(junk.waitForConnected(5000));
    junk.write(QByteArray(4096, 'r'));
    // Waiting for just half the answer time-out proves that the content closed the connection; an
    // idle client would still be connected by then.
    QTRY_COMPARE_WITH_TIMEOUT(junk.state(), QLocalSocket::UnconnectedState,
                              SingleInstance::ANSWER_TIMEOUT_MS / 2);
    // Neither the idle clients nor the junk may count as a request to raise the window.
    QCOMPARE(raised.size(), 0);

    SingleInstance second(QStringLiteral("kv-test"));
    QVERIFY(!second.acquire());
    QVERIFY(raised.wait(5000));
}

void TestSingleInstance::secondAsksFirstToRaise()
{
    SingleInstance first(QStringLiteral("kv-test"));
    QVERIFY(first.acquire());
    QVERIFY(first.lockPath().startsWith(runtime->path()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SingleInstance second(QStringLiteral("kv-test"));
    QVERIFY(!second.acquire());
    QVERIFY(raised.wait(5000));
    // One refused start makes exactly one request, not one for each attempt to connect or write.
    QCOMPARE(raised.size(), 1);
}

void TestSingleInstance::lockOfEndedInstanceIsTaken_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("program");
    // Far above the highest process id that Linux hands out, so no running process can have it.
    QTest::newRow("process gone") << qint64(999999999) << QStringLiteral("kv-test");
    // Process ids are reused (under wine at once): the ended run's id may be
    // this process's own, under this program's name.
    QTest::newRow("id of this process")
        << QCoreApplication::applicationPid() << QCoreApplication::applicationName();
}

void TestSingleInstance::lockOfEndedInstanceIsTaken()
{
    QFETCH(qint64, pid);
    QFETCH(QString, program);
    {
        // The inner scope ends this instance before the leftovers are written by hand, so no
        // object of this process still holds the lock.
        SingleInstance ended(QStringLiteral("kv-test"));
        QVERIFY(ended.acquire());
    }
    // A crashed instance leaves its lock and its socket: the lock names a
    // process that no longer runs.
    QFile stale(runtime->path() + QStringLiteral("/kv-test.lock"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // Three lines: process id, program name and host name, in the first row 999999999, kv-test and
    // this machine. The host has to be this one, because a process id tells nothing about
    // processes elsewhere.
    stale.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    // A plain file takes the socket's place. On Unix, binding to a path that exists fails, so the
    // next instance has to clear it away before it can listen.
    QFile socket(runtime->path() + QStringLiteral("/kv-test.socket"));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    SingleInstance next(QStringLiteral("kv-test"));
    QVERIFY(next.acquire());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    // Taking the lock is not enough: a later start that gets its request through shows that the
    // new holder listens as well.
    SingleInstance later(QStringLiteral("kv-test"));
    QVERIFY(!later.acquire());
    QVERIFY(raised.wait(5000));
}

// The second start exits 0; a stop signal quits the first as File > Quit
// does, with status 0, and its lock goes with it.
void TestSingleInstance::secondProgramStartExitsZero_data()
{
    QTest::addColumn<int>("stopSignal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSingleInstance::secondProgramStartExitsZero()
{
    QFETCH(int, stopSignal);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
    // systemEnvironment() already has the folders that init() set; the config folder is added so
    // that the client keeps off the user's own settings.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime->path() + "/config");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Nothing listens there: the client only shows its login dialog.
    environment.insert(QStringLiteral("KV_SERVICE_HOST"), QStringLiteral("127.0.0.1"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KV_CLIENT_PROGRAM), {});
    QVERIFY(first.waitForStarted(START_TIMEOUT_MS));
    const QString socketPath = runtime->path() + QStringLiteral("/korvane-vantix.socket");
    // waitForStarted() only tells that the process exists. The socket shows that the first client
    // has come as far as listening; a second one started earlier could win the race for the lock.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), START_TIMEOUT_MS);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KV_CLIENT_PROGRAM), {});
    QVERIFY(second.waitForFinished(START_TIMEOUT_MS));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    QCOMPARE(::kill(pid_t(first.processId()), stopSignal), 0);
    // Kept in a variable, because a failing QVERIFY leaves the function at once. A client that did
    // not stop is killed and waited for before the failure is reported.
    const bool ended = first.waitForFinished(START_TIMEOUT_MS);
    if (!ended) {
        first.kill();
        first.waitForFinished(START_TIMEOUT_MS);
    }
    QVERIFY(ended);
    // A process killed by the signal itself would report CrashExit, so this tells that the client
    // caught the signal and quit in order.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    SingleInstance next(QStringLiteral("korvane-vantix"));
    QVERIFY(next.acquire());
}

// A folder where the lock should be: no lock can be taken or removed, the
// window runs all the same and says why.
void TestSingleInstance::lockInTheWaySaysSoAndRuns()
{
    SingleInstance instance(QStringLiteral("kv-test"));
    QVERIFY(instance.lockPath().startsWith(runtime->path()));
    QVERIFY(QDir().mkpath(instance.lockPath()));
    // True here means "go on and run", not "the lock is held"; failure() tells the two apart and
    // names the path in the way.
    QVERIFY(instance.acquire());
    QVERIFY2(instance.failure().contains(instance.lockPath()), qPrintable(instance.failure()));
    SingleInstance again(QStringLiteral("kv-test"));
    // Without a lock the first instance cannot be noticed, so a further start runs too and gives
    // its own reason.
    QVERIFY(again.acquire());
    QVERIFY(!again.failure().isEmpty());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
