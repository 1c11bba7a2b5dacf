/*
 * Checks what the main window tells its user while the connection is refused, lost and regained,
 * and when UDP is not to be had. The tests build the window through WindowFixture and change its
 * surroundings by stopping the service, dropping connections, holding a port or passing other
 * options. They then poll the status labels by index (0 connection, 1 UDP, 3 interface) or read
 * the connection log. The order of these steps matters, since the session reacts on its own as
 * soon as something changes.
 */
#include "LoginForm.h"
#include "ManualClock.h"
#include "WindowFixture.h"

#include "ConnectionLog.h"
#include "Translators.h"

#include <QStatusBar>
#include <QTranslator>

using namespace kv;
using namespace kv::test;

// The status bar: the connection, UDP, team and interface labels through drops and reconnections.
class TestConnectionStatusBar : public WindowFixture
{
    Q_OBJECT

private slots:
    void dropReconnectsWithBackoff();
    void connectionLogListsAttemptsWithTheirCauses();
    void connectionLogIsBounded();
    void senderPortInUseShowsReason();
    void noUsableInterface();
    void disconnectedBarKeepsTheWindowsWidth_data();
    void disconnectedBarKeepsTheWindowsWidth();
};

void TestConnectionStatusBar::dropReconnectsWithBackoff()
{
    // With a manual clock the waiting time of the backoff passes when the test says so, not in
    // real time.
    auto clock = std::make_shared<ManualClock>();
    MainWindow::Options options = loopbackOptions();
    options.clock = clock;
    createWindow(options);
    logInAndJoin();
    // Listening stops before the drop; the other way round, the immediate attempt to reconnect
    // could still be let in.
    service->stopListening();
    service->dropConnections();

    // The attempt at once is refused and shown with its cause; the next one is scheduled.
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected: connection refused")));
    // Attempt 2 or later in this phase means that the immediate attempt has failed and another one
    // is waiting for the clock.
    QVERIFY(waitUntil([&] {
        const SessionState &state = session()->state();
        return state.phase == SessionState::Phase::Reconnecting && state.attempt >= 2;
    }));

    // The service must be back before the clock moves, or the scheduled attempt would be refused
    // as well.
    QVERIFY(service->listen());
    QVERIFY(advanceToNextAttempt(*clock));
    // The count includes the join made by logInAndJoin(), so the second one is the reconnection's.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    // A drop and its recovery show in the status bar alone and open no box.
    QVERIFY(modals->seen().isEmpty());
}

void TestConnectionStatusBar::connectionLogListsAttemptsWithTheirCauses()
{
    // The service stops before the login, so that the first attempt is refused.
    service->stopListening();
    createWindow(loopbackOptions());
    auto *log = window->findChild<ConnectionLog *>();
    QVERIFY(log);
    // A fixed time makes the lines exact: 9, 5, 3 is printed as 09:05:03.
    log->setClock([] { return QTime(9, 5, 3); });
    logIn();
    QVERIFY(waitUntil([&] { return log->lines().size() == 2; }));
    auto *action = window->findChild<QAction *>(QStringLiteral("actViewConnectionLog"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Connection &Log…"));
    action->trigger();
    auto *shown = window->findChild<ConnectionLogWindow *>();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->text(), QStringLiteral("09:05:03  Connecting to 127.0.0.1:%1\n"
                                           "09:05:03  Failed: connection refused")
                                .arg(service->port()));
    // The window follows the log while it is open.
    QVERIFY(service->listen());
    // The form still holds what logIn() entered, so accept() alone starts the next attempt.
    loginDialog()->accept();
    QVERIFY(
        waitUntil([&] { return shown->text().endsWith(QStringLiteral("Joined the team Red")); }));
    QVERIFY(shown->text().contains(QStringLiteral("09:05:03  Connected\n")));
    window->findChild<QAction *>(QStringLiteral("actFileLogOut"))->trigger();
    // Six lines: two of the refused attempt, then connecting, connected, joined and logged out.
    QVERIFY(waitUntil([&] { return log->lines().size() == 6; }));
    QCOMPARE(log->lines().last(), QStringLiteral("09:05:03  Logged out"));
}

void TestConnectionStatusBar::connectionLogIsBounded()
{
    createWindow(loopbackOptions());
    auto *log = window->findChild<ConnectionLog *>();
    QVERIFY(log);
    // The numbers run from 0 to LIMIT + 2, three lines too many, so 0, 1 and 2 fall out.
    for (int i = 0; i < ConnectionLog::LIMIT + 3; ++i)
        log->add(QString::number(i));
    QCOMPARE(log->lines().size(), ConnectionLog::LIMIT);
    // The two blanks belong to the check: without them, a line for 13 would match too.
    QVERIFY(log->lines().first().endsWith(QStringLiteral("  3")));
}

void TestConnectionStatusBar::senderPortInUseShowsReason()
{
    // Another program (a second client, say) holds the sender's port.
    QUdpSocket holder;
    // DontShareAddress keeps the window's socket from binding the same port beside this one.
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
    // The spy starts before the message is sent, so that the take cannot be missed.
    QSignalSpy taken(session(), &Session::trafficTaken);
    service->send(telemetry);
    // The label is compared after the session has handed on traffic of radio 101. Checked sooner,
    // it could pass before the telemetry had any effect.
    QVERIFY(waitUntil([&] {
        return std::any_of(taken.cbegin(), taken.cend(), [](const QList<QVariant> &take) {
            return take.at(0).value<TrafficMap>().contains(101);
        });
    }));
    QCOMPARE(statusLabel(1)->text(), reason);
}

void TestConnectionStatusBar::noUsableInterface()
{
    MainWindow::Options options = loopbackOptions();
    // The address is that of loopbackOptions(), but with this entry the login dialog finds no
    // interface to offer and its index is -1.
    options.hostInterfaces = QList<HostInterface>{{"lo", true, {QHostAddress("127.0.0.1")}}};
    createWindow(options);
    QCOMPARE(loginDialog()->interfaceIndex(), -1);
    QVERIFY(!loginForm(*loginDialog())._cmbIfaces->placeholderText().isEmpty());
    // Login and join still work without an interface; UDP alone stays down.
    logInAndJoin(true);
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Down")));
    QVERIFY(statusLabel(3)->text().isEmpty());
    QVERIFY(modals->seen().isEmpty());
}

void TestConnectionStatusBar::disconnectedBarKeepsTheWindowsWidth_data()
{
    QTest::addColumn<QString>("locale");
    // The translated texts differ in length, so the width is tested in two languages.
    QTest::newRow("English") << "en_GB";
    QTest::newRow("German") << "de_DE";
}

// The countdown, Retry now and a long cause fit the width the window has:
// it neither grows nor is held wide while disconnected.
void TestConnectionStatusBar::disconnectedBarKeepsTheWindowsWidth()
{
    QFETCH(QString, locale);
    installTranslators(*qApp, QLocale(locale));
    // The guard runs however the test ends, a failed check included; translators left installed
    // would change the texts of later rows and tests.
    const auto englishAgain = qScopeGuard([] {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    createWindow(loopbackOptions());
    window->resize(640, 480);
    logInAndJoin();
    // The width is read back instead of taken as 640, since the window may need more than it was
    // asked for.
    const int width = window->width();
    service->stopListening();
    service->dropConnections();
    auto *countdown = window->findChild<ReconnectCountdown *>();
    QVERIFY(waitUntil([countdown] { return countdown->isVisible(); }));
    // A colon in the connection label means that the cause now follows "Disconnected", which makes
    // the text long.
    QVERIFY(waitUntil([&] { return statusLabel(0)->text().contains(QLatin1Char(':')); }));
    // Layout changes arrive as posted events; they must be handled before the width is measured.
    QCoreApplication::processEvents();
    QCOMPARE(window->width(), width);
    // An unchanged width is not enough: a larger minimum would keep the user from making the
    // window this narrow again.
    QVERIFY2(window->minimumSizeHint().width() <= width,
             qPrintable(QString::number(window->minimumSizeHint().width())));
    QVERIFY(window->statusBar()->minimumSizeHint().width() <= width);
}

QTEST_MAIN(TestConnectionStatusBar)
#include "tst_connectionstatusbar.moc"
