#include "WindowFixture.h"

using namespace kv;
using namespace kv::test;

// The tray, hiding to it, and the notifications while the window is hidden.
class TestDesktopIntegration : public WindowFixture
{
    Q_OBJECT

private slots:
    void reconnectionShownAndNotified();
    void finalRefusalNotifiedWhileHidden();
    void closeHidesToTrayAndRestores();
    void trayFollowsTheSession();
    void trayQuitEndsProgramFromLoginDialog();
    void closeWithoutTrayAsks_data();
    void closeWithoutTrayAsks();
};

void TestDesktopIntegration::reconnectionShownAndNotified()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    TrayIcon *tray = window->systemTrayIcon();
    QSignalSpy notified(tray, &TrayIcon::notified);
    const QPointer<RadioTraffic> traffic = window->findChild<RadioTraffic *>();
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());

    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return !notified.isEmpty(); }));
    QCOMPARE(notified.first().at(0).toString(), QStringLiteral("Connection lost"));
    // After the attempt at once, the countdown to the next one.
    auto *countdown = window->findChild<ReconnectCountdown *>();
    QVERIFY(waitUntil([&] {
        return countdown->isVisibleTo(window.get()) &&
               countdown->text().startsWith(QStringLiteral("Reconnecting in "));
    }));
    auto *retry = countdown->findChild<QToolButton *>();
    QVERIFY(retry->toolTip().startsWith(QStringLiteral("Attempt ")));
    QCOMPARE(tray->state(), TrayIcon::State::Reconnecting);
    QVERIFY(tray->toolTip().contains(QStringLiteral("Reconnect")));

    // Retry now does not wait for the countdown.
    QVERIFY(service->listen());
    const int before = service->connectionsAccepted();
    retry->click();
    QVERIFY(service->waitForConnections(before + 1, 900));
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QVERIFY(!countdown->isVisibleTo(window.get()));
    QVERIFY(waitUntil([&] { return notified.size() == 2; }));
    QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("Connected again"));
    QCOMPARE(notified.at(1).at(1).toString(), QStringLiteral("Team: Red"));
    // The same team: the traffic view and its totals stay.
    QVERIFY(traffic);
    QCOMPARE(window->findChildren<RadioTraffic *>().size(), 1);
}

void TestDesktopIntegration::finalRefusalNotifiedWhileHidden()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    QSignalSpy notified(window->systemTrayIcon(), &TrayIcon::notified);
    window->showMinimized();
    service->script.login = ScriptedService::Login::Goodbye;
    service->dropConnections();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->titles(), QStringList{"Login"});
    QStringList titles;
    for (const QList<QVariant> &args : notified)
        titles.append(args.at(0).toString());
    QCOMPARE(titles, (QStringList{"Connection lost", "Session ended"}));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
}

void TestDesktopIntegration::closeHidesToTrayAndRestores()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    TrayIcon *tray = window->systemTrayIcon();
    // There from the start, not only while the window is hidden.
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QStringLiteral("Korvane Vantix\nOffline"));
    QCOMPARE(menuTexts(tray->contextMenu()),
             (QStringList{"Hide", "Offline", "Switch Team...", "Log Out", "Quit"}));
    QVERIFY(!menuAction(tray->contextMenu(), QStringLiteral("Switch Team..."))->isVisible());
    loginDialog()->hide();
    window->move(123, 77);
    const QPoint placed = window->pos();
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());
    QCOMPARE(tray->contextMenu()->actions().first()->text(), QStringLiteral("Show"));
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
}

void TestDesktopIntegration::trayFollowsTheSession()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    TrayIcon *tray = window->systemTrayIcon();
    QAction *logOut = menuAction(tray->contextMenu(), QStringLiteral("Log Out"));
    QVERIFY(!logOut->isEnabled());
    logInAndJoin();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QCOMPARE(tray->toolTip(), QStringLiteral("Korvane Vantix\nConnected: Red"));
    QVERIFY(logOut->isEnabled());

    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Reconnecting; }));
    QVERIFY(tray->toolTip().startsWith(QStringLiteral("Korvane Vantix\nReconnecting")));

    logOut->trigger();
    QCOMPARE(tray->state(), TrayIcon::State::Offline);
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(loginDialog()->password().isEmpty());
}

void TestDesktopIntegration::trayQuitEndsProgramFromLoginDialog()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    QTimer::singleShot(0, window.get(), [&] {
        menuAction(window->systemTrayIcon()->contextMenu(), QStringLiteral("Quit"))->trigger();
    });
    QTimer guard; // ends with the test, so it cannot fire into a later one
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // The visible login dialog does not keep the program running.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!loginDialog()->isVisible());
    QVERIFY(!window->isVisible());
}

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
    modals->setBoxAnswer(QMessageBox::StandardButton(answer));
    createWindow(options);
    logInAndJoin();
    closeLikeTheUser(window.get());
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(boxes(), QStringList{"question|Korvane Vantix|Quit Korvane Vantix, or keep it running "
                                  "minimised?"});
    QVERIFY(waitUntil(
        [&] { return window->isVisible() == visible && window->isMinimized() == minimised; }));
    QVERIFY(!window->systemTrayIcon());
}

QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
