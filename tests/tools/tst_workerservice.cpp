#include "ConfigDirectory.h"
#include "MessageType.h"
#include "Records.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "SignalRecorder.h"
#include "TelemetryRecorder.h"
#include "WorkerClient.h"

#include <QStandardPaths>
#include <QTest>

using namespace kv;
using namespace kv::test;

namespace {

const QString NORMAL = QStringLiteral("normal@test.example");

// A worker logged in to the service on its port, every signal recorded.
struct Session
{
    TelemetryRecorder telemetry;
    WorkerClient worker;
    SignalRecorder recorder{&worker};

    Session(quint16 port, const QString &user, const QString &password)
    {
        worker.setServiceEndpoint(QStringLiteral("127.0.0.1"), port);
        worker.start(user, password, &telemetry);
    }
    ~Session()
    {
        worker.stop();
        worker.wait(5000);
    }
    // Logs in and joins team; true once the answer to the join has come.
    bool join(uint32_t team, const QByteArray &answer)
    {
        if (!recorder.waitFor("authenticationClusters", 1, 10000))
            return false;
        worker.joinCluster(team);
        return recorder.waitFor(answer, 1, 5000);
    }
};

} // namespace

class TestWorkerService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loginOutcome_data();
    void loginOutcome();
    void demandedPasswordChange();
    void ownPasswordChangeWhileJoined();
    void joinRefusal_data();
    void joinRefusal();
    void teamFull();
    void telemetryCounted();

private:
    std::unique_ptr<ServiceProcess> _service;
};

void TestWorkerService::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    registerProtocolMetaTypes();
    QVERIFY(ensureLogDirectory());
}

void TestWorkerService::init()
{
    _service = std::make_unique<ServiceProcess>();
    QVERIFY(_service->start({QStringLiteral("--telemetry-interval"), QStringLiteral("20")}));
}

void TestWorkerService::loginOutcome_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("outcome");

    QTest::newRow("refused") << NORMAL << "Pw-wrong" << QByteArray("authenticationFailed");
    QTest::newRow("no team") << "Lonely@Test.Example"
                             << "Pw-lonely3" << QByteArray("authenticationNoCluster");
    QTest::newRow("teams") << NORMAL << "Pw-normal2" << QByteArray("authenticationClusters");
    QTest::newRow("service admin") << "root@test.example"
                                   << "Pw-root4" << QByteArray("admin");
    QTest::newRow("must change") << "fresh@test.example"
                                 << "Pw-fresh5" << QByteArray("changePassword");
}

void TestWorkerService::loginOutcome()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, outcome);

    Session session(_service->port(), user, password);
    QVERIFY2(session.recorder.waitFor(outcome, 1, 10000),
             qPrintable(session.recorder.describeAll().join(QLatin1Char('\n'))));
    if (outcome == "authenticationClusters") {
        const ClusterVector_t teams = session.worker.clusters();
        QCOMPARE(teams.size(), size_t(1));
        QCOMPARE(teams[0].name, std::string("Alpha"));
    }
    // After GOODBYE the service closes the connection, which the worker reports.
    if (outcome != "authenticationFailed")
        QCOMPARE(session.recorder.count("error"), 0);
}

void TestWorkerService::demandedPasswordChange()
{
    const QString user = QStringLiteral("fresh@test.example");
    const QString next = QStringLiteral("Fresh-pass9!");
    {
        Session session(_service->port(), user, QStringLiteral("Pw-fresh5"));
        QVERIFY(session.recorder.waitFor("changePassword", 1, 10000));
        QCOMPARE(session.recorder.args("changePassword").value(0).toString(),
                 QStringLiteral("Pw-fresh5"));
        session.worker.sendPasswordChange(QStringLiteral("Pw-fresh5"), next);
        QVERIFY(session.recorder.waitFor("changedPassword", 1, 10000));
        QVERIFY(session.recorder.waitFor("authenticationClusters", 1, 5000));
    }
    Session again(_service->port(), user, next);
    QVERIFY(again.recorder.waitFor("authenticationClusters", 1, 10000));
    QCOMPARE(again.recorder.count("changePassword"), 0);
}

// The user's own change after the join: the service checks the proof over
// the connection's challenge, and the next run logs in with the new password.
void TestWorkerService::ownPasswordChangeWhileJoined()
{
    const QString next = QStringLiteral("Normal-pass9!");
    Session session(_service->port(), NORMAL, QStringLiteral("Pw-normal2"));
    QVERIFY(session.join(10, "clusterJoined"));
    session.worker.sendPasswordChange(QStringLiteral("Pw-wrong"), next);
    QVERIFY(session.recorder.waitFor("requestFailed", 1, 10000));
    QCOMPARE(session.recorder.args("requestFailed").value(0).toUInt(),
             code(MessageType::CHANGE_PW));
    session.worker.sendPasswordChange(QStringLiteral("Pw-normal2"), next);
    QVERIFY(session.recorder.waitFor("changedPassword", 1, 10000));
    QCOMPARE(session.recorder.count("message"), 0);
    QCOMPARE(session.recorder.count("authenticationClusters"), 1);

    session.worker.stop();
    QVERIFY(session.worker.wait(5000));
    QVERIFY(session.worker.reconnect());
    QVERIFY(session.recorder.waitFor("authenticationClusters", 2, 10000));
    QCOMPARE(session.recorder.count("authenticationFailed"), 0);
}

void TestWorkerService::joinRefusal_data()
{
    QTest::addColumn<uint>("team");
    QTest::addColumn<QByteArray>("refusal");
    QTest::newRow("not found") << 99u << QByteArray("clusterNotFound");
    QTest::newRow("not yours") << 11u << QByteArray("clusterNotYours");
}

void TestWorkerService::joinRefusal()
{
    QFETCH(uint, team);
    QFETCH(QByteArray, refusal);
    Session session(_service->port(), NORMAL, QStringLiteral("Pw-normal2"));
    QVERIFY(session.join(team, refusal));
    QCOMPARE(session.recorder.count("clusterJoined"), 0);
}

void TestWorkerService::teamFull()
{
    ServiceClient holder;
    QVERIFY(holder.connectTo(_service->port()));
    QCOMPARE(
        holder.loginAndJoin(QStringLiteral("beta@test.example"), QStringLiteral("Pw-beta6"), 11)
            ->type(),
        code(MessageType::CLUSTER_RADIOS));
    Session session(_service->port(), QStringLiteral("beta@test.example"),
                    QStringLiteral("Pw-beta6"));
    QVERIFY(session.join(11, "clusterFull"));
}

void TestWorkerService::telemetryCounted()
{
    Session session(_service->port(), NORMAL, QStringLiteral("Pw-normal2"));
    QVERIFY(session.join(10, "clusterJoined"));
    const QVariantList joined = session.recorder.args("clusterJoined");
    QCOMPARE(joined.value(0).value<Int32List_t>(), Int32List_t({2}));
    QCOMPARE(joined.value(1).value<cluster_security_level>(), SecurityNormal);

    QVERIFY(session.telemetry.waitFor(3));
    const TelemetryBatch packets = session.telemetry.packets();
    QCOMPARE(packets.front().serial, 2);
    QCOMPARE(packets.front().data.size(), size_t(64));

    // Counted before they were handed on.
    const TrafficMap traffic = session.worker.takeTraffic();
    QCOMPARE(traffic.keys(), QList<int32_t>{2});
    QVERIFY(traffic.value(2).packets >= packets.size());
    QCOMPARE(traffic.value(2).bytes, uint32_t(traffic.value(2).packets * 64));

    session.worker.sendKeepalive();
    QVERIFY(session.recorder.waitFor("keepaliveReceived", 1, 5000));
}

QTEST_GUILESS_MAIN(TestWorkerService)
#include "tst_workerservice.moc"
