#include "SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using kv::SingleInstance;

namespace {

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
    void secondProgramStartExitsZero();

private:
    std::unique_ptr<QTemporaryDir> runtime;
    QByteArray previousRuntime;
};

void TestSingleInstance::init()
{
    runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime->isValid());
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
}

void TestSingleInstance::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    runtime.reset();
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
    QCOMPARE(raised.size(), 1);
}

void TestSingleInstance::lockOfEndedInstanceIsTaken_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("program");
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
        SingleInstance ended(QStringLiteral("kv-test"));
        QVERIFY(ended.acquire());
    }
    // A crashed instance leaves its lock and its socket: the lock names a
    // process that no longer runs.
    QFile stale(runtime->path() + QStringLiteral("/kv-test.lock"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QFile socket(runtime->path() + QStringLiteral("/kv-test.socket"));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    SingleInstance next(QStringLiteral("kv-test"));
    QVERIFY(next.acquire());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    SingleInstance later(QStringLiteral("kv-test"));
    QVERIFY(!later.acquire());
    QVERIFY(raised.wait(5000));
}

void TestSingleInstance::secondProgramStartExitsZero()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime->path() + "/config");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Nothing listens there: the client only shows its login dialog.
    environment.insert(QStringLiteral("KV_SERVICE_HOST"), QStringLiteral("127.0.0.1"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KV_CLIENT_PROGRAM), {});
    QVERIFY(first.waitForStarted(START_TIMEOUT_MS));
    const QString socketPath = runtime->path() + QStringLiteral("/korvane-vantix.socket");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), START_TIMEOUT_MS);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KV_CLIENT_PROGRAM), {});
    QVERIFY(second.waitForFinished(START_TIMEOUT_MS));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(START_TIMEOUT_MS))
        first.kill();
    first.waitForFinished(START_TIMEOUT_MS);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
