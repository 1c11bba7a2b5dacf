/*
 * Runs the main window against a scripted loopback service and checks what the tray icon, its menu
 * and its notices show while the session connects, drops, comes back and ends. A typical test
 * turns the tray on in the options, creates the window, logs in, then disturbs the service or
 * closes the window and waits for the tray to follow. The window, the service and the record of
 * modal dialogs come from the fixture. Where a signal spy is created matters, since it counts only
 * the notices that come after it.
 */
#include "WindowFixture.h"

using namespace kv;
using namespace kv::test;

// The tray, hiding to it, and the notifications while the window is hidden.
class TestDesktopIntegration : public WindowFixture
{
    Q_OBJECT

private slots:
    void reconnectionShownAndNotified_data();
    void reconnectionShownAndNotified();
    void finalRefusalNotifiedWhileHidden();
    void closeHidesToTrayAndRestores();
    void trayFollowsTheSession();
    void trayAmberWhileRadiosSilent();
    void trayQuitEndsProgramFromLoginDialog();
    void trayQuitWhileHiddenQuitsAndLogsOut();
    void startMinimised_data();
    void startMinimised();
    void closeWithoutTrayAsks_data();
    void closeWithoutTrayAsks();
};

// Both rows run the whole scenario; they differ only in which of the two Retry now controls ends
// the wait.
void TestDesktopIntegration::reconnectionShownAndNotified_data()
{
    QTest::addColumn<bool>("fromTray");
    QTest::newRow("Retry now in the status bar") << false;
    QTest::newRow("Retry now in the tray") << true;
}

// Hides a joined window, cuts the service off so that attempts fail and a countdown appears, then
// lets it listen again and retries by hand. The notices, the tray and the traffic view are checked
// along the way.
void TestDesktopIntegration::reconnectionShownAndNotified()
{
    QFETCH(bool, fromTray);
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    TrayIcon *tray = window->systemTrayIcon();
    // The QPointer becomes null if the view is deleted, which lets the end of the test tell a kept
    // view from a new one.
    const QPointer<RadioTraffic> traffic = window->findChild<RadioTraffic *>();
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());
    QSignalSpy notified(tray, &TrayIcon::notified); // after the close's own notice

    // Listening stops before the connections are dropped. In the other order the attempt made at
    // once could succeed, and no countdown would be seen.
    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return !notified.isEmpty(); }));
    QCOMPARE(notified.first().at(0).toString(), QStringLiteral("Connection lost"));
    // After the attempt at once, the countdown to the next one.
    auto *countdown = window->findChild<ReconnectCountdown *>();
    // The window is hidden here, so isVisible would be false for its children. isVisibleTo asks
    // instead whether the countdown would show along with the window.
    QVERIFY(waitUntil([&] {
        return countdown->isVisibleTo(window.get()) &&
               countdown->text().startsWith(QStringLiteral("Reconnecting in "));
    }));
    auto *retry = countdown->findChild<QToolButton *>();
    QVERIFY(retry->toolTip().startsWith(QStringLiteral("Attempt ")));
    QCOMPARE(tray->state(), TrayIcon::State::Reconnecting);
    QVERIFY(tray->toolTip().contains(QStringLiteral("Reconnect")));
    // The tray counts down to the session's next attempt.
    QVERIFY(
        waitUntil([&] { return tray->toolTip().contains(QStringLiteral("Reconnecting in ")); }));
    QAction *trayRetry = menuAction(tray->contextMenu(), QStringLiteral("Retry now"));
    QVERIFY(trayRetry->isVisible());

    // Retry now does not wait for the countdown.
    QVERIFY(service->listen());
    // Read before the retry, so that the connection it causes is counted as a new one.
    const int before = service->connectionsAccepted();
    if (fromTray)
        trayRetry->trigger();
    else
        retry->click();
    QVERIFY(service->waitForConnections(before + 1, 900));
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QVERIFY(!countdown->isVisibleTo(window.get()));
    QVERIFY(!trayRetry->isVisible());
    // The spy began after the notice about hiding, so exactly two are expected: the loss at index
    // 0 and the return at index 1. A further notice would break the count.
    QVERIFY(waitUntil([&] { return notified.size() == 2; }));
    QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("Connected again"));
    QCOMPARE(notified.at(1).at(1).toString(), QStringLiteral("Team: Red"));
    // The same team: the traffic view and its totals stay.
    QVERIFY(traffic);
    // The live pointer shows that the first view survived, and the count of one shows that no
    // second view was added beside it.
    QCOMPARE(window->findChildren<RadioTraffic *>().size(), 1);
}

// The service keeps listening here, so the session does reach it again, but its login is answered
// with Goodbye and the session ends instead of retrying.
void TestDesktopIntegration::finalRefusalNotifiedWhileHidden()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    QSignalSpy notified(window->systemTrayIcon(), &TrayIcon::notified);
    // Minimised rather than closed, so no notice about hiding to the tray gets into the list
    // compared below.
    window->showMinimized();
    // Set before the drop, because the next login may follow at once and must already meet the new
    // answer.
    service->script.login = ScriptedService::Login::Goodbye;
    service->dropConnections();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->titles(), QStringList{"Login"});
    // The first argument of a notice is its title. Comparing the whole list checks the order as
    // well as the number.
    QStringList titles;
    for (const QList<QVariant> &args : notified)
        titles.append(args.at(0).toString());
    QCOMPARE(titles, (QStringList{"Connection lost", "Session ended"}));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
}

// Never logs in, so the tray stays offline and only hiding, restoring and the single notice are
// tested.
void TestDesktopIntegration::closeHidesToTrayAndRestores()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    TrayIcon *tray = window->systemTrayIcon();
    // There from the start, not only while the window is hidden.
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QStringLiteral("Korvane Vantix\nOffline"));
    // The list also holds actions that are not visible at the moment, as the two checks after it
    // show.
    QCOMPARE(menuTexts(tray->contextMenu()),
             (QStringList{"Hide", "Offline", "Switch Team…", "Retry now", "Log Out", "Quit"}));
    QVERIFY(!menuAction(tray->contextMenu(), QStringLiteral("Retry now"))->isVisible());
    QVERIFY(!menuAction(tray->contextMenu(), QStringLiteral("Switch Team…"))->isVisible());
    // The login dialog is application modal, so it is put away before the window is handled on its
    // own.
    loginDialog()->hide();
    window->move(123, 77);
    // Read back instead of assuming 123, 77, since the platform may place the window elsewhere.
    const QPoint placed = window->pos();
    QSignalSpy notified(tray, &TrayIcon::notified);
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());
    QCOMPARE(tray->contextMenu()->actions().first()->text(), QStringLiteral("Show"));
    // The first close says where the program went, and how to quit.
    QCOMPARE(notified.size(), 1);
    QCOMPARE(notified.first().at(0).toString(), QStringLiteral("Korvane Vantix is still running"));
    QVERIFY(notified.first().at(1).toString().contains(QStringLiteral("Quit")));
    // Moves the hidden window away, so that the position check after the click passes only if
    // showing the window restores the old place.
    window->move(0, 0);
    emit tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), placed);
    QCOMPARE(window->systemTrayIcon(), tray);
    // The menu's Show/Hide does the same as a click.
    tray->contextMenu()->actions().first()->trigger();
    QVERIFY(!window->isVisible());
    tray->contextMenu()->actions().first()->trigger();
    QVERIFY(window->isVisible());
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());
    // The second close adds no notice: the count is still the one from the first close.
    QCOMPARE(notified.size(), 1);
}

void TestDesktopIntegration::trayFollowsTheSession()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    TrayIcon *tray = window->systemTrayIcon();
    // Looked up once and used to the end, so the test relies on the menu keeping the same action
    // while the state changes.
    QAction *logOut = menuAction(tray->contextMenu(), QStringLiteral("Log Out"));
    QVERIFY(!logOut->isEnabled());
    logInAndJoin();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QCOMPARE(tray->toolTip(), QStringLiteral("Korvane Vantix\nConnected: Red"));
    QVERIFY(logOut->isEnabled());
    QAction *retry = menuAction(tray->contextMenu(), QStringLiteral("Retry now"));
    QVERIFY(!retry->isVisible());

    // With nobody listening the session cannot return, which leaves time for the reconnecting
    // state and then Retry now to appear.
    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Reconnecting; }));
    QVERIFY(tray->toolTip().startsWith(QStringLiteral("Korvane Vantix\nReconnecting")));
    // Offered once the next attempt is scheduled.
    QVERIFY(waitUntil([&] { return retry->isVisible(); }));

    // The checks after this do not wait: logging out has to reach the tray and the login dialog
    // before trigger returns.
    logOut->trigger();
    QCOMPARE(tray->state(), TrayIcon::State::Offline);
    QVERIFY(!retry->isVisible());
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(loginDialog()->password().isEmpty());
}

namespace {

// Triggers the tray's Quit once the loop runs; the loop's exit code, 1 when
// the program did not quit.
int quitFromTray(const TrayIcon *tray)
{
    // The zero timer fires only inside exec, so Quit meets a running loop; triggered before exec,
    // it would have no loop to end. The tray is the context object, so nothing fires if it is
    // gone.
    QTimer::singleShot(
        0, tray, [tray] { menuAction(tray->contextMenu(), QStringLiteral("Quit"))->trigger(); });
    QTimer guard; // ends with the call, so it cannot fire into a later test
    guard.setSingleShot(true);
    // An exit code of 1 turns a program that keeps running into a failed comparison instead of a
    // test that hangs.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    return QCoreApplication::exec();
}

} // namespace

namespace {

// The colour in the middle of the tray icon's state mark.
QColor markColour(const TrayIcon *tray)
{
    // On a 64 by 64 picture the point 49, 49 lies in the lower right quarter, so the mark has to
    // cover that spot.
    return tray->icon().pixmap(64, 64).toImage().pixelColor(49, 49);
}

} // namespace

// Emits the traffic view's own signals, so that no real silence has to be waited for.
void TestDesktopIntegration::trayAmberWhileRadiosSilent()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    TrayIcon *tray = window->systemTrayIcon();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    // The green is sampled from the icon while nothing is silent, whereas the amber is compared
    // with a fixed colour.
    const QColor green = markColour(tray);
    const QString joined = QStringLiteral("Korvane Vantix\nConnected: Red");
    auto *traffic = window->findChild<RadioTraffic *>();

    emit traffic->radioSilent(101, 6000);
    const QColor amber(0xe0, 0xb0, 0x00);
    QCOMPARE(markColour(tray), amber);
    QCOMPARE(tray->toolTip(), joined + QStringLiteral("\nSilent radios: 101"));
    emit traffic->radioSilent(102, 6000);
    QCOMPARE(tray->toolTip(), joined + QStringLiteral("\nSilent radios: 101, 102"));

    // A radio that sends again is no longer named; the last one brings the green back.
    emit traffic->radioHeardAgain(101);
    // The silent radios go from 101 and 102 to 102 alone, which still keeps the mark amber, and
    // then to none.
    QCOMPARE(tray->toolTip(), joined + QStringLiteral("\nSilent radios: 102"));
    QCOMPARE(markColour(tray), amber);
    emit traffic->radioHeardAgain(102);
    QCOMPARE(tray->toolTip(), joined);
    QCOMPARE(markColour(tray), green);

    // The silence goes with the session's traffic view.
    emit traffic->radioSilent(102, 6000);
    // Radio 102 is still silent at this point and is never heard again, so only the end of the
    // session can clear it from the tray.
    window->findChild<QAction *>(QStringLiteral("actFileLogOut"))->trigger();
    logInAndJoin();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QCOMPARE(tray->toolTip(), joined);
    QCOMPARE(markColour(tray), green);
}

void TestDesktopIntegration::trayQuitEndsProgramFromLoginDialog()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    // The visible login dialog does not keep the program running.
    QCOMPARE(quitFromTray(window->systemTrayIcon()), 0);
    QVERIFY(!loginDialog()->isVisible());
    QVERIFY(!window->isVisible());
}

void TestDesktopIntegration::trayQuitWhileHiddenQuitsAndLogsOut()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());
    TrayIcon *tray = window->systemTrayIcon();
    QCOMPARE(quitFromTray(tray), 0);
    // The session ends as at File > Quit.
    QCOMPARE(tray->state(), TrayIcon::State::Offline);
    QVERIFY(waitForRunEnded());
}

void TestDesktopIntegration::startMinimised_data()
{
    QTest::addColumn<bool>("systemTray");
    QTest::newRow("to the tray") << true;
    QTest::newRow("no tray: minimised") << false;
}

void TestDesktopIntegration::startMinimised()
{
    QFETCH(bool, systemTray);
    MainWindow::Options options = loopbackOptions();
    options.systemTray = systemTray;
    // Built here and not with createWindow, because showAtStart is the step under test.
    window = std::make_unique<MainWindow>(options);
    window->showAtStart(true);
    auto *autostart = loginDialog()->findChild<QCheckBox *>(QStringLiteral("_chkAutostart"));
    // Starting with the session means starting in the tray.
    QCOMPARE(autostart->isVisibleTo(loginDialog()), systemTray);
    if (!systemTray) {
        QVERIFY(window->isMinimized());
        // The rest concerns the tray, which this row does not have.
        return;
    }
    QVERIFY(!window->isVisible());
    TrayIcon *tray = window->systemTrayIcon();
    QCOMPARE(tray->contextMenu()->actions().first()->text(), QStringLiteral("Show"));
    emit tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QCOMPARE(tray->contextMenu()->actions().first()->text(), QStringLiteral("Hide"));
}

// The button travels as an int and is cast back in the test. The other columns give the window's
// state after the answer; for cancel it is visible and not minimised, as before the close.
void TestDesktopIntegration::closeWithoutTrayAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("minimise") << int(QMessageBox::Ok) << true << true;
    QTest::newRow("quit") << int(QMessageBox::Close) << false << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << true << false;
}

void TestDesktopIntegration::closeWithoutTrayAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, visible);
    QFETCH(bool, minimised);
    MainWindow::Options options = loopbackOptions();
    options.systemTray = false;
    // The answer has to be in place before the close, which is what brings the question up.
    modals->setBoxAnswer(QMessageBox::StandardButton(answer));
    createWindow(options);
    logInAndJoin();
    closeLikeTheUser(window.get());
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(boxes(), QStringList{"question|Korvane Vantix|Quit Korvane Vantix, or keep it running "
                                  "minimised?"});
    // Both conditions must hold at the same moment, and the wait allows for a platform that
    // reports minimising late.
    QVERIFY(waitUntil(
        [&] { return window->isVisible() == visible && window->isMinimized() == minimised; }));
    QVERIFY(!window->systemTrayIcon());
}

// Supplies main for this test program. The moc include after it is needed because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
