/*
 * Runs the main window against a scripted service on the loopback interface and checks what a user
 * would see: labels, menus, message boxes, files and settings. A test prepares what the window
 * reads at start, such as the environment, files and the service's script, then calls
 * createWindow, and in most cases logs in and joins before the service sends its messages. The
 * window, the service, the configuration folders and the watcher that records and answers boxes
 * are shared through the fixture. Because answers arrive asynchronously, results are awaited
 * through signals, box counts or polled conditions before they are compared.
 */
#include "LoginForm.h"
#include "WindowFixture.h"

#include "StatusColours.h"

using namespace kv;
using namespace kv::test;

// The window's own wiring: menus, views, the boxes of the service's answers, remembered choices and
// quitting.
class TestMainWindow : public WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot named like another plus "_data"
    // supplies the rows for it: formActions runs nine times, once per row. A helper such as
    // joinQuietly must stay out of this section, or it would be run as a test of its own.
    void startsWithLoginDialogAndHiddenMenus();
    void formActions_data();
    void formActions();
    void configDirectoryAtStart_data();
    void configDirectoryAtStart();
    void untrustedSettingsFileIsNotUsed();
    void oldLogsMoveToTheStateFolder();
    void differentFailuresAllShown();
    void answerBoxes_data();
    void answerBoxes();
    void repeatsWhileOpenShowOneBox_data();
    void repeatsWhileOpenShowOneBox();
    void notAllowedFloodShowsOneBox();
    void telemetryRelayedAfterJoin_data();
    void telemetryRelayedAfterJoin();
    void rememberedChoicesRoundTrip();
    void quitStopsThreadsAndKeepsServerFile();

private:
    // Logs in and joins; returns once the join's own invitation answer
    // (none pending) has been handled.
    void joinQuietly();
};

namespace {

// What the service sends for a notice that answerBoxes' rows name.
Message serviceNotice(const QString &notice, uint what)
{
    // For the notices that carry a "what" field, the number of the request being answered. The
    // admin, invitation and lookup messages below are built without it, so their rows pass 0 and
    // the value is ignored.
    const auto answer = [what](MessageType type) {
        Message message(code(type));
        message.setU32("what", what);
        return message;
    };
    if (notice == QLatin1String("ack"))
        return answer(MessageType::ACK);
    if (notice == QLatin1String("failed")) {
        Message failed = answer(MessageType::FAILED);
        failed.setString("msg", "reason");
        return failed;
    }
    if (notice == QLatin1String("notAllowed"))
        return answer(MessageType::FUCK_YOU);
    if (notice == QLatin1String("admin"))
        return Message(code(MessageType::ADMIN));
    if (notice == QLatin1String("invites")) {
        Message invites(code(MessageType::CLUSTER_INVITES));
        // The count agrees with the single team encoded in the next field.
        invites.setI32("count", 1);
        invites.setSharedBytes("clusters", ScriptedService::encodeClusters({{8, "Blue"}}));
        return invites;
    }
    if (notice == QLatin1String("changed"))
        return answer(MessageType::CHANGE_PW);
    // A lookup's answer without its fields.
    return Message(code(MessageType::USER_EXISTS));
}

// A failure with a text of its own that opens exactly one box, "critical|Failed|end of the
// script". Sent after a notice, it marks the point where that notice has been dealt with, which
// matters most when the notice should open no box at all.
Message endOfScript()
{
    Message failed(code(MessageType::FAILED));
    failed.setU32("what", code(MessageType::USER_ADD));
    failed.setString("msg", "end of the script");
    return failed;
}

} // namespace

void TestMainWindow::joinQuietly()
{
    // The spy has to exist before the login starts, since a signal emitted earlier would not be
    // recorded. Waiting for it keeps the join's own invitation answer from mixing with notices
    // that a test sends afterwards.
    QSignalSpy invitations(session(), &Session::invitations);
    logInAndJoin();
    QVERIFY(waitUntil([&] { return !invitations.isEmpty(); }));
    // An empty list means that no invitation box belongs to the join itself. By default a failed
    // check here leaves only this helper; the calling test goes on, already marked as failed.
    QVERIFY(invitations.first().at(0).value<ClusterVector_t>().empty());
}

void TestMainWindow::startsWithLoginDialogAndHiddenMenus()
{
    createWindow(loopbackOptions());
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvane Vantix"));
    QCOMPARE(window->objectName(), QStringLiteral("morvik_clientClass"));
    // The first start shows the whole window, nothing squeezed.
    QVERIFY(window->width() >= window->minimumSizeHint().width() &&
            window->height() >= window->minimumSizeHint().height());
    QVERIFY(!window->windowIcon().pixmap(32).isNull());
    QStringList menus;
    for (const QAction *menu : window->menuBar()->actions())
        menus.append(menu->text());
    // All five titles are listed although two menus are hidden: actions() returns invisible
    // actions too. The visibility of Team and Admin is therefore checked separately below, on
    // their menu actions.
    QCOMPARE(menus, (QStringList{"&File", "&View", "&Team", "&Admin", "&Help"}));
    QCOMPARE(loginDialog()->findChild<QLabel *>(QStringLiteral("_lblService"))->text(),
             QStringLiteral("Service: 127.0.0.1:%1").arg(service->port()));
    QVERIFY(loginDialog()->isVisible());
    QCOMPARE(loginForm(*loginDialog())._cmbIfaces->itemText(0),
             QStringLiteral("test-lo [127.0.0.1]"));
    // The window creates its configuration folder at start, before anyone logs in.
    QVERIFY(QDir(config->appConfigDir()).exists());

    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Disconnected"));
    QVERIFY(showsColours(statusLabel(0), StatusColours::disconnected()));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Offline"));
    QVERIFY(statusLabel(2)->text().isEmpty());
    QVERIFY(statusLabel(3)->text().isEmpty());
    // No gaps for the team and interface before a team is joined.
    QVERIFY(statusLabel(2)->isHidden() && statusLabel(3)->isHidden());

    auto *team = window->findChild<QMenu *>(QStringLiteral("menuCluster"));
    auto *admin = window->findChild<QMenu *>(QStringLiteral("menuAdmin"));
    QVERIFY(!team->menuAction()->isVisible());
    QVERIFY(!admin->menuAction()->isVisible());
    auto *quit = window->findChild<QAction *>(QStringLiteral("actFileQuit"));
    QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

void TestMainWindow::formActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    // An empty text in this column stands for an action without a shortcut; it compares equal to
    // an empty QKeySequence.
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("menu");
    const auto row = [](const char *name, const char *action, const char *text,
                        const char *shortcut, const char *menu) {
        QTest::newRow(name) << QString(action) << QString(text) << QString(shortcut)
                            << QString(menu);
    };
    row("radios", "actAdminRadios", "&Radios", "F2", "menuAdmin");
    row("quit", "actFileQuit", "&Quit", "Ctrl+Q", "menuFile");
    row("log out", "actFileLogOut", "&Log Out", "", "menuFile");
    row("change password", "actFileChangePassword", "&Change Password…", "", "menuFile");
    row("admin users", "actAdminUsers", "&Users", "F3", "menuAdmin");
    row("invite", "actClusterInviteUser", "&Invite User…", "", "menuCluster");
    row("team users", "actClusterUsers", "&Users", "", "menuCluster");
    row("teams", "actAdminTeams", "Teams", "F4", "menuAdmin");
    row("rate chart", "actViewRateChart", "Rate &Chart", "", "menuView");
}

void TestMainWindow::formActions()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, menu);
    createWindow(loopbackOptions());
    auto *act = window->findChild<QAction *>(action);
    QVERIFY(act);
    QCOMPARE(act->text(), text);
    QCOMPARE(act->shortcut(), QKeySequence(shortcut));
    QVERIFY(act->icon().isNull());
    // Finding the action by name shows only that it exists somewhere in the window; this checks
    // that it also sits in the menu the row names. That tells apart the two "&Users" actions, one
    // under Admin and one under Team.
    QVERIFY(window->findChild<QMenu *>(menu)->actions().contains(act));
}

void TestMainWindow::configDirectoryAtStart_data()
{
    QTest::addColumn<bool>("creatable");
    QTest::newRow("exists or created") << true;
    QTest::newRow("cannot be created") << false;
}

void TestMainWindow::configDirectoryAtStart()
{
    QFETCH(bool, creatable);
#ifdef Q_OS_WIN
    if (!creatable)
        QSKIP("the configuration home comes from the known folders, not XDG_CONFIG_HOME");
#endif
    // A regular file where the configuration home should be: nothing can go below it.
    const QString blocker = config->root() + QStringLiteral("/home-is-a-file");
    if (!creatable) {
        QFile file(blocker);
        // Opening for writing is enough to create the file; its content does not matter.
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
    }
    // Asked for only after the environment has been changed, so that in the failing row the path
    // lies below the blocking file.
    const QString dir = config->appConfigDir();
    // Capturing has to begin before the window is made, because both messages are logged while it
    // starts.
    DebugCapture debug;
    createWindow(loopbackOptions());
    QVERIFY(debug.contains(QStringLiteral("Create dir: ") + dir));
    // The attempt is logged in both rows, the failure only when the folder could not be made. Even
    // then the window starts and shows its login dialog.
    QCOMPARE(debug.contains(QStringLiteral("Failed to create app data directory.")), !creatable);
    QCOMPARE(QDir(dir).exists(), creatable);
    QVERIFY(loginDialog()->isVisible());
}

// Logs that an earlier version kept beside the settings go on in the state
// folder, before the worker writes its first line.
void TestMainWindow::oldLogsMoveToTheStateFolder()
{
#ifdef Q_OS_WIN
    QSKIP("the logs stay beside the settings on Windows");
#endif
    QVERIFY(QDir().mkpath(config->appConfigDir()));
    QFile old(config->filePath(QStringLiteral("logwc.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("[2026/1/2 3:4:5] an earlier run\n");
    // Closed before the window starts, so that the line is on disk when the file is moved.
    old.close();
    createWindow(loopbackOptions());
    // The log is moved, not copied: nothing may remain at the old place.
    QVERIFY(!QFile::exists(config->filePath(QStringLiteral("logwc.txt"))));
    QFile moved(config->appStateDir() + QStringLiteral("/logwc.txt"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    // Only the beginning is compared, because the new run may already have appended lines of its
    // own after the old one.
    QVERIFY(moved.readAll().startsWith("[2026/1/2 3:4:5] an earlier run\n"));
}

// A settings.ini that others may write names no program the window starts:
// it is not read, and the login form says why.
void TestMainWindow::untrustedSettingsFileIsNotUsed()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no file modes to distrust");
#endif
    QVERIFY(QDir().mkpath(config->appConfigDir()));
    QFile file(config->filePath(QStringLiteral("settings.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[telemetryServer]\nprogram=/tmp/planted\n");
    file.close();
    // Set explicitly instead of relying on the umask. The owner and others may read and write,
    // mode 0606 on Unix; the write permission for others is what makes the window refuse the file.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                QFile::WriteOther));
    createWindow(loopbackOptions());
    // Only the start and the end of the message are fixed; what stands between them is left open
    // and printed if the check fails.
    QVERIFY2(loginDialog()->message().startsWith(QStringLiteral("Settings file not used: ")) &&
                 loginDialog()->message().endsWith(QStringLiteral("other users may write to it")),
             qPrintable(loginDialog()->message()));
}

// Two different FAILED answers close together: both texts are shown, in turn.
void TestMainWindow::differentFailuresAllShown()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    // Both messages lead to a box titled "Failed", but they differ in request and text. They must
    // not be merged into one box with a repeat count, as identical notices are in
    // repeatsWhileOpenShowOneBox.
    Message userAdd(code(MessageType::FAILED));
    userAdd.setU32("what", code(MessageType::USER_ADD));
    userAdd.setString("msg", "The account cannot be added.");
    Message invitations(code(MessageType::FAILED));
    invitations.setU32("what", code(MessageType::CLUSTER_INVITES_ACT));
    invitations.setString("msg", "The invitations cannot be answered.");
    service->send(userAdd);
    service->send(invitations);
    QVERIFY(modals->waitForCount(2));
    QCOMPARE(boxes(), (QStringList{"critical|Failed|The account cannot be added.",
                                   "critical|Failed|The invitations cannot be answered."}));
    // A joined session goes on.
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Connected"));
}

void TestMainWindow::answerBoxes_data()
{
    QTest::addColumn<QString>("notice");
    // The rows write their numbers with a u suffix because Qt Test compares the type of each value
    // with its column: a plain 12 would be an int and not fit the uint column.
    QTest::addColumn<uint>("what");
    QTest::addColumn<QStringList>("expected"); // "kind|title|text" per box, in order

    const QString failed = QStringLiteral("critical|Failed|reason");
    const QString request = QStringLiteral("critical|Request Failed|reason");
    QTest::newRow("ack 12") << "ack" << 12u
                            << QStringList{"information|Success|Invitations rejected."};
    QTest::newRow("ack 27") << "ack" << 27u
                            << QStringList{"information|Success|User has been invited to the "
                                           "team."};
    // Some answers are expected to stay silent, here and in "failed 22". The empty list still
    // leaves one box to wait for, the one from endOfScript.
    QTest::newRow("ack 6") << "ack" << 6u << QStringList{};
    QTest::newRow("failed 11") << "failed" << 11u << QStringList{request};
    QTest::newRow("failed 12") << "failed" << 12u << QStringList{failed};
    // One message opens two boxes here, first "Failed" and then "Request Failed", both with the
    // same text. The order in the list is part of the check.
    QTest::newRow("failed 18") << "failed" << 18u << QStringList{failed, request};
    QTest::newRow("failed 19") << "failed" << 19u << QStringList{request};
    QTest::newRow("failed 20") << "failed" << 20u << QStringList{request};
    QTest::newRow("failed 21") << "failed" << 21u << QStringList{request};
    QTest::newRow("failed 22") << "failed" << 22u << QStringList{};
    QTest::newRow("failed 25") << "failed" << 25u << QStringList{failed};
    QTest::newRow("failed 26") << "failed" << 26u << QStringList{failed};
    QTest::newRow("failed 27") << "failed" << 27u << QStringList{failed};
    // The service's text is put behind a fixed prefix here, and the box is a warning instead of a
    // critical one.
    QTest::newRow("failed 6") << "failed" << 6u
                              << QStringList{"warning|Failed|Password change failed: reason"};
    QTest::newRow("not allowed")
        << "notAllowed" << 19u
        << QStringList{"warning|Error|Request rejected due to insufficient permissions."};
    QTest::newRow("admin") << "admin" << 0u
                           << QStringList{"warning|Service Administrator|This is a service "
                                          "administrator account. This client serves the members "
                                          "of teams: log in with a team member's or a team "
                                          "administrator's account instead, or administer the "
                                          "service with the service's own administration tools."};
    QTest::newRow("message") << "message" << 0u
                             << QStringList{"warning|Warning|Malformed server response."};
}

void TestMainWindow::answerBoxes()
{
    QFETCH(QString, notice);
    QFETCH(uint, what);
    QFETCH(QStringList, expected);
    createWindow(loopbackOptions());
    // The join's invitation answer has to be out of the way first, so that the boxes recorded
    // below come from this row's notice.
    joinQuietly();
    service->send(serviceNotice(notice, what));
    // A box of its own after it: the notice has been handled once it shows.
    service->send(endOfScript());
    // The closing box is expected last. For "failed 18" that makes three boxes: "Failed", "Request
    // Failed" and this one. For "ack 6" it is the only one, and a stray box before it would break
    // the comparison.
    expected.append(QStringLiteral("critical|Failed|end of the script"));
    QVERIFY(modals->waitForCount(int(expected.size())));
    QCOMPARE(boxes(), expected);
}

void TestMainWindow::repeatsWhileOpenShowOneBox_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<uint>("what");
    QTest::addColumn<QByteArray>("reported"); // the session's signal for each notice
    QTest::addColumn<QStringList>("closed");  // "title|informative text", in closing order

    // The burst holds 21 notices: the first opens the box and the other 20 are counted. The
    // leading bar separates the title from the informative text, as the answering timer joins
    // them.
    const QString more = QStringLiteral("|(20 more)");
    // SIGNAL() turns the signature into text, so a row can choose the signal to spy on at run
    // time. The text has to match the declared signature, including the kv:: in the invitations
    // row; otherwise the spy records nothing and the wait runs out.
    const QByteArray failed = SIGNAL(requestFailed(uint32_t, QString));
    QTest::newRow("message") << "message" << 0u << QByteArray(SIGNAL(serviceMessage(QString)))
                             << QStringList{"Warning" + more};
    QTest::newRow("ack") << "ack" << 27u << QByteArray(SIGNAL(memberAdded()))
                         << QStringList{"Success" + more};
    QTest::newRow("failed 27") << "failed" << 27u << failed << QStringList{"Failed" + more};
    QTest::newRow("failed 11") << "failed" << 11u << failed << QStringList{"Request Failed" + more};
    // Two boxes per notice: "Request Failed" waits for "Failed", and both
    // count their repeats.
    QTest::newRow("failed 18") << "failed" << 18u << failed
                               << QStringList{"Failed" + more, "Request Failed" + more};
    QTest::newRow("not allowed") << "notAllowed" << 19u << QByteArray(SIGNAL(notAllowed()))
                                 << QStringList{"Error" + more};
    QTest::newRow("admin") << "admin" << 0u << QByteArray(SIGNAL(notServed()))
                           << QStringList{"Service Administrator" + more};
    QTest::newRow("invitations") << "invites" << 0u
                                 << QByteArray(SIGNAL(invitations(kv::ClusterVector_t)))
                                 << QStringList{"Team Invitations" + more};
    QTest::newRow("password changed") << "changed" << 0u << QByteArray(SIGNAL(passwordChanged()))
                                      << QStringList{"Password Changed" + more};
}

// The notice and twenty repeats in one burst: the first opens its box, the
// repeats are counted in it, and no box of that kind opens meanwhile.
void TestMainWindow::repeatsWhileOpenShowOneBox()
{
    QFETCH(QString, notice);
    QFETCH(uint, what);
    QFETCH(QByteArray, reported);
    QFETCH(QStringList, closed);
    modals.reset(); // boxes stay open here until every repeat is in
    createWindow(loopbackOptions());
    joinQuietly();
    // Made after joinQuietly, so the invitations signal of the join is not counted. In the
    // invitations row the total would otherwise be 22 and never equal the 21 awaited below.
    QSignalSpy delivered(session(), reported.constData());
    const int repeats = 20;
    QStringList closedBoxes;
    int settledTicks = 0;
    QTimer answerer;
    // Stands in for the user, as the watcher has been removed. It does nothing until a box is open
    // and all 21 signals are in; the first tick after that raises settledTicks to 1 and still
    // waits, the second reaches 2 and answers the box.
    connect(&answerer, &QTimer::timeout, this, [&] {
        QMessageBox *box = topBox();
        // One tick more once all are in: the count shows after the burst.
        if (!box || delivered.size() <= repeats || ++settledTicks < 2)
            return;
        // Starts the count again, so that a second box, as in "failed 18", also gets a tick to
        // settle before it is read.
        settledTicks = 0;
        closedBoxes << box->windowTitle() + '|' + box->informativeText();
        // A box that offers No is declined; the others are closed with Ok. The title and count are
        // read before the click because the box goes away with it.
        QAbstractButton *button = box->button(QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
    });
    answerer.start(5);
    // In one write: the admin notice ends the run, so its repeats come with it.
    service->sendRepeated(serviceNotice(notice, what), repeats + 1);
    QVERIFY(waitUntil([&] { return delivered.size() == repeats + 1 && !topBox(); }));
    QCOMPARE(closedBoxes, closed);
}

// A service that answers with thousands of FUCK_YOU messages after the join:
// they are all delivered while the first box is open.
void TestMainWindow::notAllowedFloodShowsOneBox()
{
    modals.reset(); // the box is answered here, once every notice is in
    createWindow(loopbackOptions());
    logInAndJoin();
    const int flood = 8000;
    int delivered = 0;
    int mostOpen = 0;
    // Counts deliveries independently of the boxes, so the test can tell that notices keep
    // arriving while one is open.
    connect(session(), &Session::notAllowed, this, [&] { ++delivered; });
    QStringList answered;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        // Sampled at each tick, before the early return, so that a second box would be noticed at
        // any time during the flood and not just when the first is answered.
        mostOpen = std::max(mostOpen, ModalWatcher::openBoxes());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The first notice's own count comes after its box closes; the box
        // shows the count once a burst has been handled.
        if (!box || delivered < flood - 1 ||
            box->informativeText() != QStringLiteral("(%1 more)").arg(flood - 1))
            return;
        answered << box->windowTitle() + '|' + box->text() + '|' + box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    // Measured after the join, so the window's own memory is not part of the growth.
    const qint64 residentBefore = residentKiB();
    Message notAllowed(code(MessageType::FUCK_YOU));
    notAllowed.setU32("what", code(MessageType::CLUSTER_USERS));
    // Sent one by one, unlike the single write of sendRepeated in the test above.
    for (int i = 0; i < flood; ++i)
        service->send(notAllowed);
    // Needs both conditions: all 8000 notices counted and no modal window left. The limit is set
    // by hand because the flood is far larger than what the other tests wait for.
    QVERIFY(
        waitUntil([&] { return delivered == flood && !QApplication::activeModalWidget(); }, 60000));
    const qint64 growthKiB = residentKiB() - residentBefore;
    qInfo("%d notices, at most %d boxes open, resident set grew by %lld KiB", delivered, mostOpen,
          growthKiB);
    QCOMPARE(answered, QStringList{"Error|Request rejected due to insufficient permissions.|"
                                   "(7999 more)"});
    QCOMPARE(mostOpen, 1);
    // The limit is 32 MiB, or about 4 KiB for each of the 8000 notices; queueing a box per notice
    // would be likely to show up here.
    QVERIFY(growthKiB < 32 * 1024);
}

void TestMainWindow::telemetryRelayedAfterJoin_data()
{
    QTest::addColumn<bool>("withJoinAnswer");
    QTest::newRow("sent later") << false;
    // It reaches the worker before the window has seen the join.
    QTest::newRow("right behind the join answer") << true;
}

void TestMainWindow::telemetryRelayedAfterJoin()
{
    QFETCH(bool, withJoinAnswer);
    QUdpSocket radio;
    // Plays the part of radio 101, whose port is the base port plus its number. It is bound before
    // the window exists, so the datagram finds a listener however early it is relayed.
    QVERIFY(radio.bind(QHostAddress::LocalHost, udpBase + 101));
    Message telemetry(code(MessageType::TELEMETRY));
    telemetry.setI32("radio", 101);
    // Two non-text bytes and the seven letters of "payload" make nine bytes. They must come out of
    // the socket unchanged.
    telemetry.setString("data", std::string("\x01\x02payload", 9));
    // Has to be in the script before the login, because the service sends it by itself during the
    // join.
    if (withJoinAnswer)
        service->script.afterRadios = {telemetry};
    createWindow(loopbackOptions());
    logInAndJoin();
    if (!withJoinAnswer)
        service->send(telemetry);
    QVERIFY(waitUntil([&] { return radio.hasPendingDatagrams(); }));
    // Sized from the waiting datagram, since readDatagram drops whatever does not fit into the
    // buffer.
    QByteArray datagram(int(radio.pendingDatagramSize()), 0);
    radio.readDatagram(datagram.data(), datagram.size());
    QCOMPARE(datagram, QByteArray("\x01\x02payload", 9));
    // The status follows the counters, at the traffic view's tick.
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Transmitting")));
}

void TestMainWindow::rememberedChoicesRoundTrip()
{
    // A program that exits at once with success takes the place of the telemetry server, so that
    // no real one is started.
    qputenv(Settings::TELEMETRY_SERVER_ENV, "/bin/true");
    // With two teams there is a choice to make, and so a selection that the next run can remember.
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    // Shared by both runs through the dialog handler. It stays -1 if the selection dialog never
    // appears, which fails the first comparison.
    int preselectedRow = -1;
    // Notes the preselected row before changing it, then picks row 1 and closes the dialog with
    // Escape. The choice is expected to stand nevertheless: the second run must find row 1
    // preselected. For other dialogs it returns false and touches nothing.
    modals->setDialogHandler([&preselectedRow](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"));
        preselectedRow = list->currentRow();
        list->setCurrentRow(1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    MainWindow::Options options = loopbackOptions();
    // Two interfaces, so that the remembered index 1 differs from the first entry, which would be
    // current without any memory.
    options.hostInterfaces = QList<HostInterface>{{"test-a", false, {QHostAddress("127.0.0.2")}},
                                                  {"test-lo", false, {QHostAddress("127.0.0.1")}}};
    createWindow(options);
    loginForm(*loginDialog())._cmbIfaces->setCurrentIndex(1);
    logInAndJoin(true);
    QCOMPARE(preselectedRow, 0);
    // A size of the user's own, within the screen: the next run takes it.
    const QSize saved(700, 500);
    // If the window already had this size, finding it again in the next run would prove nothing.
    QVERIFY(window->size() != saved);
    window->resize(saved);
    auto *table = window->findChild<RadioTraffic *>()->findChild<QTreeView *>();
    table->header()->resizeSection(0, 150);
    table->sortByColumn(1, Qt::DescendingOrder);
    // Closed and destroyed before the second window is made, so whatever the next run shows must
    // have come from stored settings and not from a living object.
    window->close();
    window.reset();

    // The next run starts where this one ended.
    createWindow(options);
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    // The name is remembered, the password is not; the focus therefore goes straight to the field
    // that still has to be filled in.
    QVERIFY(loginDialog()->password().isEmpty());
    QCOMPARE(loginDialog()->focusWidget(), loginForm(*loginDialog())._lePassword);
    QCOMPARE(loginDialog()->interfaceIndex(), 1);
    QVERIFY(loginDialog()->shouldOpenServer());
    QCOMPARE(window->size(), saved);
    loginForm(*loginDialog())._chkQ7->setChecked(false);
    loginForm(*loginDialog())._lePassword->setText(QStringLiteral("Demo-pass1"));
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    // The service has counted the first run's join too, so the second one is awaited here.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QCOMPARE(preselectedRow, 1);
    // The traffic view is looked for again because the earlier one, and its table, went away with
    // the first window. It appears only some time after the join, hence the polling.
    QVERIFY(waitUntil([&] { return window->findChild<RadioTraffic *>() != nullptr; }));
    table = window->findChild<RadioTraffic *>()->findChild<QTreeView *>();
    QCOMPARE(table->header()->sectionSize(0), 150);
    QCOMPARE(table->header()->sortIndicatorSection(), 1);
    QCOMPARE(table->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The password was typed into the form in this run; the settings file must not contain it.
    QFile file(config->filePath(QStringLiteral("settings.ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Demo-pass1"));
}

void TestMainWindow::quitStopsThreadsAndKeepsServerFile()
{
    QTemporaryDir workDir;
    const QString previous = QDir::currentPath();
    // An empty folder of its own as working directory makes a configuration file written there by
    // mistake visible.
    QVERIFY(QDir::setCurrent(workDir.path()));
    qputenv(Settings::TELEMETRY_SERVER_ENV, "/bin/true");
    createWindow(loopbackOptions());
    logInAndJoin(true);
    // In the program's cache folder, never in the working directory.
    QVERIFY(QDir(workDir.path()).entryList({"*.q7cfg"}).isEmpty());
    const QDir dir(config->appCacheDir());
    QCOMPARE(dir.entryList({"*.q7cfg"}).size(), 1);
    // Starting the server must not have raised any box.
    QVERIFY(modals->seen().isEmpty());

    window->activateWindow();
    // Shortcuts reach only the active window, and activation is asynchronous, so the key press has
    // to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
    // Destroying a running thread would abort; the destructor must stop both.
    window.reset();
    // The detached server may read it again: it stays at its one place.
    QCOMPARE(dir.entryList({"*.q7cfg"}), QStringList{"telemetry-server.q7cfg"});
    QDir::setCurrent(previous);
}

// The class with Q_OBJECT is declared in this source file instead of a header, so its moc output
// has to be included below, after the class definition.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
