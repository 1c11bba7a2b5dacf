#include "WindowFixture.h"

using namespace kv;
using namespace kv::test;

// The status bar: the connection, UDP, team and interface labels through drops and reconnections.
class TestConnectionStatusBar : public WindowFixture
{
    Q_OBJECT

private slots:
    void keepaliveSilenceReconnectsToSameTeam();
    void dropReconnectsWithBackoff();
    void senderPortInUseShowsReason();
    void noUsableInterface();
};

void TestConnectionStatusBar::keepaliveSilenceReconnectsToSameTeam()
{
    service->script.answerKeepalive = false;
    createWindow(loopbackOptions());
    logInAndJoin();
    // Five unanswered keepalives, then the sixth tick ends the connection.
    QVERIFY(service->waitFor(MessageType::KEEPALIVE, 5));
    QVERIFY(service->waitForConnections(2, 15000));
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QVERIFY(modals->seen().isEmpty());
}

void TestConnectionStatusBar::dropReconnectsWithBackoff()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    QSignalSpy statuses(worker(), &WorkerClient::status);
    service->stopListening();
    service->dropConnections();

    // Refused attempts: one at once, then 1 s and 2 s apart.
    QTest::qWait(3500);
    const int attempts = int(std::count_if(statuses.cbegin(), statuses.cend(), [](const auto &a) {
        return a.at(0).template value<WorkerClient::Status>() == WorkerClient::Connecting;
    }));
    QVERIFY2(attempts >= 2 && attempts <= 4, qPrintable(QString::number(attempts)));
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Disconnected"));

    QVERIFY(service->listen());
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2, 15000));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QVERIFY(modals->seen().isEmpty());
}

void TestConnectionStatusBar::senderPortInUseShowsReason()
{
    // Another program (a second client, say) holds the sender's port.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, udpBase, QAbstractSocket::DontShareAddress));
    createWindow(loopbackOptions());
    logInAndJoin();
    const QString reason =
        QStringLiteral("UDP: Down \u2014 port %1 on test-lo in use").arg(udpBase);
    QVERIFY(waitForLabel(1, reason));
    // Telemetry that cannot be re-sent keeps the reason in view.
    Message telemetry(code(MessageType::TELEMETRY));
    telemetry.setI32("radio", 101);
    telemetry.setString("data", std::string("payload"));
    service->send(telemetry);
    QTest::qWait(200);
    QCOMPARE(statusLabel(1)->text(), reason);
}

void TestConnectionStatusBar::noUsableInterface()
{
    MainWindow::Options options = loopbackOptions();
    options.hostInterfaces = QList<HostInterface>{{"lo", true, {QHostAddress("127.0.0.1")}}};
    createWindow(options);
    QCOMPARE(loginDialog()->interfaceIndex(), -1);
    QVERIFY(!loginDialog()->_cmbIfaces->placeholderText().isEmpty());
    logInAndJoin(true);
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Down")));
    QVERIFY(statusLabel(3)->text().isEmpty());
    QVERIFY(modals->seen().isEmpty());
}

QTEST_MAIN(TestConnectionStatusBar)
#include "tst_connectionstatusbar.moc"
