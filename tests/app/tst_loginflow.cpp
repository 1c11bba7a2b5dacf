/*
 * Plays logins between the client's window and a scripted service on the loopback address, and
 * checks both what the user sees and what the service received. A typical test sets the service's
 * script, prepares the answers to the coming boxes and dialogs, creates the window, logs in, and
 * then waits for messages, status labels or the login form. Script and answers have to be in place
 * before the step that meets them; changing the script in mid-test alters what the next attempt
 * finds. Waiting for the run's end and counting connections shows that the client did not quietly
 * try again.
 */
#include "LoginForm.h"
#include "ManualClock.h"
#include "WindowFixture.h"

#include "HelpMenu.h"
#include "ScriptedPeer.h"
#include "StatusColours.h"

#include <algorithm>

using namespace kv;
using namespace kv::test;

// The login flow: the login dialog, the refusals, the team choice, the invitations and the way back
// to the form.
class TestLoginFlow : public WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills a table, and its partner runs
    // once per row.
    void loginCancelEndsProgram_data();
    void loginCancelEndsProgram();
    void unreachableServiceAtFirstLogin();
    void failureCauseInPlainWords_data();
    void failureCauseInPlainWords();
    void chosenProfileIsWhereTheLoginGoes();
    void deadEndsComeBackToLogin_data();
    void deadEndsComeBackToLogin();
    void connectingShowsProgressAndCancels();
    void noTeamEndsAfterInvitations_data();
    void noTeamEndsAfterInvitations();
    void refusedLoginShowsDialogAgain();
    void refusalBoxClosesBeforeLoginForm();
    void refusedReconnectionWaitsForFreshLogin();
    void noTeamAsksForInvitations();
    void escOnInvitationReviewAsks_data();
    void escOnInvitationReviewAsks();
    void oneTeamJoinedWithoutDialog();
    void twoTeamsAskWhichToJoin();
    void teamChoiceLogsOut();
    void emptyTeamListJoinsNothing();
    void joinRefused_data();
    void joinRefused();
    void refusedRejoinAsksForLogin_data();
    void refusedRejoinAsksForLogin();
    void fullTeamAtRejoinRetriesWithOneBox();
    void fullTeamRetriedWhileItsBoxIsOpen();
    void invitationsAcceptedAndRejected_data();
    void invitationsAcceptedAndRejected();
    void outOfDateServiceVersion();
    void logOutReturnsToLoginDialog();
    void switchTeamChoosesAnother();
};

void TestLoginFlow::loginCancelEndsProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close") << "close";
}

// Giving up at the first login must leave the application's loop with code 0, whichever way the
// dialog is closed, and without having contacted the service.
void TestLoginFlow::loginCancelEndsProgram()
{
    QFETCH(QString, how);
    createWindow(loopbackOptions());
    LoginDialog *dialog = loginDialog();
    // Put off until exec() below is running: the dialog's closing has to end that loop, and a quit
    // asked for before it starts would have no effect.
    QTimer::singleShot(0, dialog, [&] {
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(loginForm(*dialog).cancelButton, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    QTimer guard; // ends with the test, so it cannot fire into a later one
    guard.setSingleShot(true);
    // Should the dialog's closing not end the loop, code 1 fails the comparison with 0 after five
    // seconds instead of letting the test hang.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // The application's own loop: an exit() outside it would end every later nested loop.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(service->connectionsAccepted(), 0);
}

void TestLoginFlow::unreachableServiceAtFirstLogin()
{
    // The port stays known to the client but nobody listens on it, so the attempt is refused at
    // once.
    service->stopListening();
    DebugCapture debug;
    createWindow(loopbackOptions());
    QList<ConnectionStatus> statuses;
    const QObject recording; // the connection ends with this test
    connect(session(), &Session::stateChanged, &recording,
            [&statuses](const SessionState &state, const SessionState &before) {
                // The signal also reports changes to other parts of the state; comparing with the
                // state before keeps just the steps of the connection, here Connecting and then
                // Disconnected.
                if (state.connection != before.connection)
                    statuses << state.connection;
            });
    logIn();
    QVERIFY(waitUntil([&] { return statuses.size() == 2; }));
    QVERIFY(waitForRunEnded());
    QCOMPARE(statuses, (QList<ConnectionStatus>{ConnectionStatus::Connecting,
                                                ConnectionStatus::Disconnected}));
    QVERIFY(debug.contains(QStringLiteral("Client Status: 1")));
    QVERIFY(debug.contains(QStringLiteral("Client Status: 3")));
    QVERIFY(debug.contains(QStringLiteral("Client error: ")));
    // No team was joined: nothing starts another connection; the login dialog says why.
    QCOMPARE(session()->phase(), SessionState::Phase::Disconnected);
    // Checked again after the run's end: a second attempt would have added another Connecting.
    QCOMPARE(statuses.size(), 2);
    QVERIFY(modals->seen().isEmpty());
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(!loginDialog()->isConnecting());
    // Just the start is compared; the wording of the cause is the matter of
    // failureCauseInPlainWords.
    QVERIFY2(
        loginDialog()->message().startsWith(
            QStringLiteral("The service at 127.0.0.1:%1 cannot be reached: ").arg(service->port())),
        qPrintable(loginDialog()->message()));
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Disconnected: connection refused"));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Offline"));

    // Once the service is back, OK is all it takes.
    QVERIFY(service->listen());
    // Nothing is typed again: the form must have kept the name and password from the failed
    // attempt.
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
    QVERIFY(waitUntil([&] { return !loginDialog()->isVisible(); }));
}

void TestLoginFlow::failureCauseInPlainWords_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("cause");
    // In the first row the service does not listen at all. In the second it accepts the
    // connection, stays silent and then drops it, so the same form message has to carry a
    // different cause.
    QTest::newRow("refused") << false << QStringLiteral("connection refused");
    QTest::newRow("closed") << true << QStringLiteral("the service closed the connection");
}

// Why the connection failed reaches the form and the status bar in words,
// never as the worker's internal names.
void TestLoginFlow::failureCauseInPlainWords()
{
    QFETCH(bool, listening);
    QFETCH(QString, cause);
    if (listening)
        service->script.login = ScriptedService::Login::Silent;
    else
        service->stopListening();
    createWindow(loopbackOptions());
    logIn();
    // The connection must have been accepted before the drop, or there would be nothing to close
    // and the client would go on waiting.
    if (listening) {
        QVERIFY(service->waitForConnections(1));
        service->dropConnections();
    }
    // Both conditions are needed: the dialog is also visible while it connects, so visibility
    // alone would not show that the attempt is over.
    QVERIFY(
        waitUntil([&] { return loginDialog()->isVisible() && !loginDialog()->isConnecting(); }));
    QCOMPARE(loginDialog()->message(), QStringLiteral("The service at 127.0.0.1:%1 cannot be "
                                                      "reached: %2.")
                                           .arg(service->port())
                                           .arg(cause));
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected: ") + cause));
    QVERIFY(modals->seen().isEmpty());
}

// Without the environment's service, the profile chosen in the dialog is
// where the login goes, and the window names that service.
void TestLoginFlow::chosenProfileIsWhereTheLoginGoes()
{
    // Cleared before the window is created, so that neither it nor the dialog finds a service in
    // the environment that would stand in for the chosen profile.
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    createWindow(loopbackOptions());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(service->port());
    // The preselected profile leads to a port that refuses connections. A login that ignored the
    // user's choice would therefore fail instead of reaching the service by luck.
    loginDialog()->setProfiles(
        {{QStringLiteral("Spare"), QStringLiteral("127.0.0.1"), ScriptedPeer::refusingPort()},
         {QStringLiteral("Lab"), QStringLiteral("127.0.0.1"), service->port()}},
        QStringLiteral("Spare"));
    // The user picks it.
    QTest::keyClick(loginForm(*loginDialog())._cmbProfile, Qt::Key_Down);
    // One step down from Spare lands on Lab, and the address field must follow before the login
    // starts.
    QCOMPARE(loginForm(*loginDialog())._leAddress->text(), address);
    logIn();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
    QVERIFY(waitUntil([&] { return !loginDialog()->isVisible(); }));
    const QList<QLabel *> labels = window->statusBar()->findChildren<QLabel *>();
    // Looks through the labels without regard to position; the place of the service's label is
    // checked in oneTeamJoinedWithoutDialog.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
        return label->text() == QStringLiteral("Service: ") + address;
    }));
    auto *help = window->findChild<HelpMenu *>();
    QVERIFY(help);
    QVERIFY2(help->aboutText().contains(address), qPrintable(help->aboutText()));
}

void TestLoginFlow::deadEndsComeBackToLogin_data()
{
    // The script's enum values travel as int and are cast back in the test, because a column's
    // type has to be known to Qt's metatype system, as int is.
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("join");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("message"); // the start of the dialog's message line
    const int clusters = int(ScriptedService::Login::Clusters);
    const int radios = int(ScriptedService::Join::Radios);
    // The reason for a dead end is given once: rows that expect a box expect an empty message
    // line, while the silent service's row expects no box and a message instead.
    QTest::newRow("refused login")
        << int(ScriptedService::Login::Goodbye) << radios << QStringList{"Login"} << QString();
    QTest::newRow("no team") << int(ScriptedService::Login::NoCluster) << radios
                             << QStringList{"Login"} << QString();
    QTest::newRow("team full at the first join")
        << clusters << int(ScriptedService::Join::Full) << QStringList{"Team"} << QString();
    QTest::newRow("team not found")
        << clusters << int(ScriptedService::Join::NotFound) << QStringList{"Team"} << QString();
    QTest::newRow("admin account") << int(ScriptedService::Login::Admin) << radios
                                   << QStringList{"Service Administrator"} << QString();
    QTest::newRow("silent service") << int(ScriptedService::Login::Silent) << radios
                                    << QStringList{} << QStringLiteral("The service at ");
}

// However a login fails, the user must end up at a usable form with a single connection made and
// nothing still running behind it.
void TestLoginFlow::deadEndsComeBackToLogin()
{
    QFETCH(int, login);
    QFETCH(int, join);
    QFETCH(QStringList, titles);
    QFETCH(QString, message);
    service->script.login = static_cast<ScriptedService::Login>(login);
    service->script.join = static_cast<ScriptedService::Join>(join);
    createWindow(loopbackOptions());
    logIn();
    // The long limit leaves room for the silent service's row, where no answer arrives and the
    // client has to give up by itself.
    QVERIFY(waitUntil([&] { return !loginDialog()->isConnecting(); }, 20000));
    // A wait of its own, since connecting can be over while a box still keeps the form back (see
    // refusalBoxClosesBeforeLoginForm).
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForRunEnded());
    QCOMPARE(modals->titles(), titles);
    // An empty expectation is compared separately: startsWith() with an empty string is true for
    // every message and would check nothing.
    QVERIFY2(message.isEmpty() ? loginDialog()->message().isEmpty()
                               : loginDialog()->message().startsWith(message),
             qPrintable(loginDialog()->message()));
    // What the user typed is still there, the password ready to be retyped.
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->focusWidget(), loginForm(*loginDialog())._lePassword);
    QVERIFY(loginForm(*loginDialog()).okButton->isEnabled());
    QVERIFY(sessionAtRest());
    // A reconnection started behind the form would make this 2.
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestLoginFlow::connectingShowsProgressAndCancels()
{
    // With no answer from the service the client stays in the connecting state, so the checks on
    // the locked form can follow the login directly.
    service->script.login = ScriptedService::Login::Silent;
    createWindow(loopbackOptions());
    logIn();
    // The dialog stays, locked, saying where it connects.
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(loginDialog()->isConnecting());
    QCOMPARE(loginDialog()->message(), QStringLiteral("Connecting to 127.0.0.1…"));
    QVERIFY(!loginForm(*loginDialog()).okButton->isEnabled());
    QVERIFY(!loginForm(*loginDialog())._leUsername->isEnabled());
    // Cancel is pressed once the service has accepted the connection, so that the last check
    // proves that cancelling closes a real one.
    QVERIFY(service->waitForConnections(1));
    // Cancel goes back to the form, not out of the program.
    QTest::mouseClick(loginForm(*loginDialog()).cancelButton, Qt::LeftButton);
    // No waiting here: the form has to be unlocked as soon as Cancel is handled, even though the
    // run behind it ends later. The same button ends the program when no login is under way
    // (loginCancelEndsProgram).
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(!loginDialog()->isConnecting());
    // Cancelling is the user's own wish, not a failure, so no reason is shown.
    QVERIFY(loginDialog()->message().isEmpty());
    QVERIFY(loginForm(*loginDialog())._leUsername->isEnabled());
    QVERIFY(waitForRunEnded());
    QVERIFY(service->waitForNoConnection());
}

void TestLoginFlow::noTeamEndsAfterInvitations_data()
{
    // The titles are compared in order of appearance. Just the rejected row ends with "Success";
    // after an acceptance the new login takes the place of that box.
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("titles");
    // No "not a member of any team" first: the invitations take its place.
    // Accepted, the client logs in again by itself and joins the new team.
    QTest::newRow("accepted") << true << QStringList{"Team Invitations", "Review Invitations"};
    QTest::newRow("rejected") << false
                              << QStringList{"Team Invitations", "Review Invitations", "Success"};
}

void TestLoginFlow::noTeamEndsAfterInvitations()
{
    QFETCH(bool, accept);
    QFETCH(QStringList, titles);
    service->script.login = ScriptedService::Login::NoCluster;
    service->script.invites = {{11, "Green"}};
    // Answers the question whether to review the invitations. The review itself is a dialog, so it
    // goes to the handler set next.
    modals->queueBoxAnswer(QMessageBox::Yes);
    modals->setDialogHandler(answerInvitations(accept));
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES_ACT));
    if (accept) {
        QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
        // The team joined must be the one from the invitation, 11, and the two AUTHENTICATE
        // messages are the first login and the automatic second one.
        QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).first().getU32("cluster"), 11u);
        QCOMPARE(service->receivedOf(MessageType::AUTHENTICATE).size(), 2);
        QVERIFY(waitForLabel(2, QStringLiteral("Team: Green")));
        QCOMPARE(modals->titles(), titles);
        return;
    }
    // After a rejection there is still no team to join, so the flow ends at the form.
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QCOMPARE(modals->titles(), titles);
    QVERIFY(loginDialog()->message().isEmpty());
    // Filled in for the new login.
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    // The password is kept as well, unlike after a log out, which clears it
    // (logOutReturnsToLoginDialog).
    QCOMPARE(loginDialog()->password(), QStringLiteral("Demo-pass1"));
    QVERIFY(waitForRunEnded());
}

// A refusal is told in one warning box, after which the form returns with its former entries and
// the client makes no further attempt.
void TestLoginFlow::refusedLoginShowsDialogAgain()
{
    service->script.login = ScriptedService::Login::Goodbye;
    createWindow(loopbackOptions());
    logIn(true);
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().kind, QStringLiteral("warning"));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Login"));
    QCOMPARE(modals->seen().first().text, QStringLiteral("Authentication failed."));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->password(), QStringLiteral("Demo-pass1"));
    // Typing goes into the password, never over the user name.
    QCOMPARE(loginDialog()->focusWidget(), loginForm(*loginDialog())._lePassword);
    // The whole password is selected, so the first key typed replaces it instead of adding to it.
    QCOMPARE(loginForm(*loginDialog())._lePassword->selectedText(), QStringLiteral("Demo-pass1"));
    // The other settings of the form must survive the refusal too, not just the name and password.
    QVERIFY(loginDialog()->shouldOpenServer());
    QCOMPARE(loginDialog()->interfaceIndex(), 0);
    QVERIFY(waitForRunEnded());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestLoginFlow::refusalBoxClosesBeforeLoginForm()
{
    service->script.login = ScriptedService::Login::Goodbye;
    // This test answers the box itself, once the session has ended under it.
    modals.reset();
    // The modal watcher is gone from here on, so a box stays open until the poll timer below
    // answers it.
    createWindow(loopbackOptions());
    QString boxText;
    bool formShownUnderBox = false;
    bool runEndedUnderBox = false;
    // The box blocks its caller but still runs an event loop, in which this timer goes on firing.
    // That is how the test gets to look at the window from under the open box.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The text doubles as the mark that the box has been dealt with. It is filled in before
        // the wait below, so a timeout arriving during that wait returns here instead of starting
        // over.
        if (!box || !boxText.isEmpty())
            return;
        boxText = box->text();
        // The service closes the connection while the box is up, and what
        // the run reported to its end arrives then.
        runEndedUnderBox = waitForRunEnded();
        // Delivers what the ended run has left in the queue, so that a form shown too early would
        // be visible by the next line.
        QCoreApplication::processEvents();
        formShownUnderBox = loginDialog()->isVisible();
        // Queued, so that the box closes after this callback has returned and not in the middle of
        // it. The default button is pressed as a user would press it with Enter.
        QMetaObject::invokeMethod(box->defaultButton(), &QAbstractButton::click,
                                  Qt::QueuedConnection);
    });
    poll.start();
    logIn();
    // The text shows that the box appeared, the visible form that the flow went on after it. The
    // flags recorded in between are checked afterwards.
    QVERIFY(waitUntil([&] { return !boxText.isEmpty() && loginDialog()->isVisible(); }));
    QCOMPARE(boxText, QStringLiteral("Authentication failed."));
    QVERIFY(runEndedUnderBox);
    QVERIFY(!formShownUnderBox);
    QCOMPARE(ModalWatcher::openBoxes(), 0);
    QCOMPARE(loginDialog()->password(), QStringLiteral("Demo-pass1"));
}

void TestLoginFlow::refusedReconnectionWaitsForFreshLogin()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    // The client is already joined; the new script takes effect on the reconnection that the drop
    // sets off, where the stored credentials are refused.
    service->script.login = ScriptedService::Login::Goodbye;
    service->dropConnections();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().text, QStringLiteral("Authentication failed."));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForRunEnded());
    // No further attempt with the refused credentials.
    QVERIFY(session()->state().ended());
    // Two connections: the first login and the one refused reconnection. A further automatic
    // attempt would add a third, and most likely a second box.
    QCOMPARE(service->connectionsAccepted(), 2);
    QCOMPARE(modals->seen().size(), 1);

    service->script.login = ScriptedService::Login::Clusters;
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    // The count covers the whole test: one join from the first login and one from this one. The
    // refused attempt never got as far as joining.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QCOMPARE(service->connectionsAccepted(), 3);
}

// Without a team the client says so in a box, still asks for invitations, and joins nothing. As
// the script holds none, the flow ends at the form.
void TestLoginFlow::noTeamAsksForInvitations()
{
    service->script.login = ScriptedService::Login::NoCluster;
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Login"));
    QCOMPARE(modals->seen().first().text,
             QStringLiteral("You are logged in, but you are not a member of any team. Please "
                            "contact your team administrator."));
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
    QVERIFY(service->receivedOf(MessageType::JOIN_CLUSTER).isEmpty());
    // Nothing to review: back to the login dialog.
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
}

void TestLoginFlow::escOnInvitationReviewAsks_data()
{
    // In the NoButton row no answer is queued for the second question, and the outcome must be the
    // same as for No.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("rejected");
    QTest::newRow("Esc: No") << int(QMessageBox::NoButton) << false;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
}

// Esc on the review rejects nothing by itself: it asks, No as the default.
void TestLoginFlow::escOnInvitationReviewAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, rejected);
    service->script.login = ScriptedService::Login::NoCluster;
    service->script.invites = {{11, "Green"}};
    // Answers are used in order: this one opens the review, and the one queued below, if there is
    // one, goes to the question that Esc brings up.
    modals->queueBoxAnswer(QMessageBox::Yes);
    if (answer != QMessageBox::NoButton)
        modals->queueBoxAnswer(QMessageBox::StandardButton(answer));
    modals->setDialogHandler([](QWidget *dialog) {
        // Returning false leaves other widgets, such as the message boxes, to the watcher; true
        // means that this handler takes care of the dialog.
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        // Sent by a timer, because Esc opens another box on top of the review. Pressed directly,
        // it could keep the handler from returning until that box is answered.
        QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
        return true;
    });
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(3));
    // Third in line, after the offer to review and the review itself.
    const SeenModal question = modals->seen().at(2);
    QCOMPARE(question.text, QStringLiteral("Reject the invitations?"));
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForRunEnded());
    const QList<Message> answers = service->receivedOf(MessageType::CLUSTER_INVITES_ACT);
    if (rejected) {
        QCOMPARE(answers.size(), 1);
        // An act of 0 is the rejection; accepting sends 1 (invitationsAcceptedAndRejected).
        QCOMPARE(answers.first().getI8("act"), int8_t(0));
    } else {
        // Left pending.
        QVERIFY(answers.isEmpty());
    }
}

// The plain case: one team is joined without a question, and the window shows it. The second half
// drops the connection to see what the window keeps across a rejoin.
void TestLoginFlow::oneTeamJoinedWithoutDialog()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).first().getU32("cluster"), 7u);
    QVERIFY(modals->seen().isEmpty());
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    // The labels are found by position: 0 is the connection, 1 UDP, 2 the team, 3 the interface
    // and 4 the service. Moving one in the status bar breaks the index used throughout these
    // tests.
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Started"));
    QCOMPARE(statusLabel(3)->text(), QStringLiteral("Interface: test-lo [127.0.0.1]"));
    QCOMPARE(statusLabel(4)->text(), QStringLiteral("Service: 127.0.0.1:%1").arg(service->port()));
    QVERIFY(showsColours(statusLabel(0), StatusColours::connected()));
    // Invitations are asked for even when the user already has a team.
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
    // The pointer is kept to be compared after the rejoin: the view must be the same object, since
    // a new one would start without the totals.
    auto *traffic = window->findChild<RadioTraffic *>();
    QVERIFY(traffic->isVisible());
    // The chart follows the View menu, in this view and in the next one.
    QVERIFY(!traffic->_chart->isVisible());
    auto *chart = window->findChild<QAction *>(QStringLiteral("actViewRateChart"));
    chart->trigger();
    QVERIFY(traffic->_chart->isVisible());
    service->dropConnections();
    // The second join shows that the reconnection got through. Waiting for the label alone could
    // succeed at once on the "Connected" from before the drop.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    // The same team again: the same view, its totals kept.
    QCOMPARE(window->findChildren<RadioTraffic *>(), QList<RadioTraffic *>{traffic});
    // Asks whether the chart would show with the window, whatever the state of the window itself.
    QVERIFY(traffic->_chart->isVisibleTo(window.get()));
}

// The chosen team is joined; the rejoin after a drop keeps it without
// asking (tst_session lostConnectionRejoinsSameTeam).
void TestLoginFlow::twoTeamsAskWhichToJoin()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    modals->setDialogHandler([](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"));
        // An unexpected list is not handled, so a missing or reordered team cannot end in the
        // wrong one being chosen unnoticed.
        if (list->count() != 2 || list->item(0)->text() != QStringLiteral("Red"))
            return false;
        list->setCurrentRow(1);
        // In the team choice Esc closes the dialog but keeps the selected row: with row 1 set, the
        // join below goes to Blue, 9. Leaving without a team takes the Log Out button
        // (teamChoiceLogsOut).
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    createWindow(loopbackOptions());
    logInAndJoin();
    QCOMPARE(modals->seen().size(), 1);
    QCOMPARE(modals->seen().first().title, QStringLiteral("Select Team"));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).first().getU32("cluster"), 9u);
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Blue")));
}

// Log Out in the team choice goes back to the login form; nothing is joined.
void TestLoginFlow::teamChoiceLogsOut()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    modals->setDialogHandler([](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *logOut = dialog->findChild<QPushButton *>(QStringLiteral("pbCancel"));
        // The button is found by its object name, so the label is checked too: in this dialog it
        // must offer to log out.
        if (!logOut || !logOut->isVisible() || logOut->text() != QStringLiteral("&Log Out"))
            return false;
        logOut->click();
        return true;
    });
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    // The dialog may be visible while still locked, so the wait also asks for the end of
    // connecting.
    QVERIFY(
        waitUntil([&] { return loginDialog()->isVisible() && !loginDialog()->isConnecting(); }));
    QVERIFY(waitForRunEnded());
    QVERIFY(service->receivedOf(MessageType::JOIN_CLUSTER).isEmpty());
    // Leaving at the team choice keeps the password, whereas logging out of a joined session
    // clears it.
    QCOMPARE(loginDialog()->password(), QStringLiteral("Demo-pass1"));
}

void TestLoginFlow::emptyTeamListJoinsNothing()
{
    // The login succeeds here with a list that has no entries, which is not the same reply as
    // NoCluster. The client must treat both alike: the "Login" box, a request for invitations and
    // no join.
    service->script.teams = {};
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Login"));
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
    QVERIFY(service->receivedOf(MessageType::JOIN_CLUSTER).isEmpty());
}

void TestLoginFlow::joinRefused_data()
{
    // With true the table includes the full team, which ends a first login. The rejoin's table
    // passes false, since a full team is retried there.
    addRefusedJoinRows(true);
}

// A refusal at the first join is final: one warning with the reason, the connection closed and no
// second attempt.
void TestLoginFlow::joinRefused()
{
    QFETCH(int, join);
    QFETCH(QString, text);
    service->script.join = static_cast<ScriptedService::Join>(join);
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().kind, QStringLiteral("warning"));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Team"));
    QCOMPARE(modals->seen().first().text, text);
    QVERIFY(waitForRunEnded());
    // The login itself had succeeded, so the connection must be given up explicitly and not just
    // left idle.
    QVERIFY(service->waitForNoConnection());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestLoginFlow::refusedRejoinAsksForLogin_data()
{
    // A full team at a rejoin is retried (fullTeamAtRejoinRetriesWithOneBox).
    addRefusedJoinRows(false);
}

void TestLoginFlow::refusedRejoinAsksForLogin()
{
    QFETCH(int, join);
    QFETCH(QString, text);
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    int choices = 0;
    modals->setDialogHandler([&choices](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        // Blue at the first login, Red at the next.
        dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"))
            ->setCurrentRow(choices++ == 0 ? 1 : 0);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    createWindow(loopbackOptions());
    logInAndJoin();
    // Set after the first join has succeeded, so the refusal meets the automatic rejoin that
    // follows the drop.
    service->script.join = static_cast<ScriptedService::Join>(join);
    service->dropConnections();
    QVERIFY(modals->waitForCount(2));
    // Index 0 is the team choice of the first login. The refusal coming right after it shows that
    // the rejoin did not ask for a team again.
    QCOMPARE(modals->seen().at(1).title, QStringLiteral("Team"));
    QCOMPARE(modals->seen().at(1).text, text);
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForRunEnded());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    // No attempt at the backoff's next step: the session has ended.
    QVERIFY(session()->state().ended());
    // The first login and the one refused rejoin.
    QCOMPARE(service->connectionsAccepted(), 2);
    QCOMPARE(count(QStringLiteral("Team")), 1);

    // A fresh login asks for the team again instead of rejoining the refused one.
    service->script.join = ScriptedService::Join::Radios;
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    // The third join of the test: Blue at first, Blue refused at the rejoin, and now the new
    // choice, Red, with the number 7.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 3));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QCOMPARE(modals->titles(), (QStringList{"Select Team", "Team", "Select Team"}));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
}

// The retries and the rejoin are the session's (tst_session joinRefusal);
// the window shows the streak as one box and the countdown's reason.
void TestLoginFlow::fullTeamAtRejoinRetriesWithOneBox()
{
    // The backoff runs on this clock, so the test moves on to the next attempt by itself instead
    // of waiting for real time to pass.
    auto clock = std::make_shared<ManualClock>();
    MainWindow::Options options = loopbackOptions();
    options.clock = clock;
    createWindow(options);
    logInAndJoin();
    service->script.join = ScriptedService::Join::Full;
    service->dropConnections();
    // At once, then 1 s later: two full answers, one box.
    QVERIFY(advanceToNextAttempt(*clock));
    // Three joins in all: the successful first one, the rejoin right after the drop and the retry
    // one second later. The last two meet a full team.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 3));
    auto *countdown = window->findChild<ReconnectCountdown *>();
    // The countdown must name the reason for the wait, so the text is checked along with the
    // visibility.
    QVERIFY(waitUntil([&] {
        return countdown->isVisible() &&
               countdown->text().startsWith(QStringLiteral("Team full, retrying in "));
    }));
    QCOMPARE(modals->titles(), QStringList{"Team"});
    QCOMPARE(modals->seen().first().text,
             QStringLiteral("This team has reached its maximum number of connections."));
    // Unlike the other refusals of a rejoin, a full team does not end the session, so the form
    // stays away.
    QVERIFY(!loginDialog()->isVisible());
}

// Nobody answers the full team's box: the session rejoins all the same.
void TestLoginFlow::fullTeamRetriedWhileItsBoxIsOpen()
{
    modals.reset(); // the box stays open
    auto clock = std::make_shared<ManualClock>();
    MainWindow::Options options = loopbackOptions();
    options.clock = clock;
    createWindow(options);
    logInAndJoin();
    service->script.join = ScriptedService::Join::Full;
    service->dropConnections();
    // The box is awaited first, so that the retry below really takes place while it is open.
    QVERIFY(waitUntil([] { return topBox() != nullptr; }));
    QCOMPARE(topBox()->text(),
             QStringLiteral("This team has reached its maximum number of connections."));
    // A place becomes free while the box is still unanswered; the next attempt must find it.
    service->script.join = ScriptedService::Join::Radios;
    QVERIFY(advanceToNextAttempt(*clock));
    // The first join, the refused rejoin and the retry that succeeds.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 3));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    QVERIFY(waitUntil([&] { return window->findChild<RadioTraffic *>()->isVisible(); }));
    QVERIFY(topBox());
    // Joining neither closes the box nor adds another one.
    QCOMPARE(ModalWatcher::openBoxes(), 1);
    // With the watcher gone nobody else would answer the box, so the test closes it before it
    // ends.
    topBox()->button(QMessageBox::Ok)->click();
}

void TestLoginFlow::invitationsAcceptedAndRejected_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("text");
    QTest::newRow("accepted") << true << QStringLiteral("Invitations accepted.");
    QTest::newRow("rejected") << false << QStringLiteral("Invitations rejected.");
}

// Here the user already has a team, so accepting ends in a "Success" box as rejecting does.
// Without a team, acceptance leads to a new login instead (noTeamEndsAfterInvitations).
void TestLoginFlow::invitationsAcceptedAndRejected()
{
    QFETCH(bool, accept);
    QFETCH(QString, text);
    service->script.invites = {{11, "Green"}};
    modals->queueBoxAnswer(QMessageBox::Yes);
    modals->setDialogHandler(answerInvitations(accept));
    createWindow(loopbackOptions());
    logInAndJoin();
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES_ACT));
    // The decision travels as a single number, 1 for accepted and 0 for rejected.
    QCOMPARE(service->receivedOf(MessageType::CLUSTER_INVITES_ACT).first().getI8("act"),
             int8_t(accept ? 1 : 0));
    QVERIFY(modals->waitForCount(3));
    QCOMPARE(modals->titles(), (QStringList{"Team Invitations", "Review Invitations", "Success"}));
    // boxes() gives a message box as one string of kind, title and text with bars between them, so
    // this one comparison covers all three.
    QCOMPARE(boxes().first(),
             QStringLiteral("question|Team Invitations|You have pending team invitations. Do you "
                            "want to review them?"));
    QCOMPARE(modals->seen().last().text, text);
}

// Refused once, the version is shown as out of date until a fresh login
// (whose session rejoins after a drop: tst_session).
void TestLoginFlow::outOfDateServiceVersion()
{
    // A version that the client refuses; the second half sets one that it accepts.
    service->script.version = 0x30000;
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->titles(), QStringList{"Out of Date"});
    QCOMPARE(modals->seen().first().text,
             QStringLiteral("The client software is out of date. Please update the client."));
    QVERIFY(waitForLabel(0, QStringLiteral("Client is out of date")));
    QVERIFY(showsColours(statusLabel(0), StatusColours::outOfDate()));
    QVERIFY(waitForRunEnded());
    QVERIFY(
        waitUntil([&] { return loginDialog()->isVisible() && !loginDialog()->isConnecting(); }));
    // Read again once the run has ended and the form is back: the closing connection must not
    // replace this text with a plain "Disconnected".
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Client is out of date"));

    service->script.version = 0x20000;
    // Just OK is pressed: the earlier refusal must not stop a later login from the same window.
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QVERIFY(showsColours(statusLabel(0), StatusColours::connected()));
    // Still the one box from the first attempt.
    QCOMPARE(modals->titles(), QStringList{"Out of Date"});
}

void TestLoginFlow::logOutReturnsToLoginDialog()
{
    service->script.level = 1;
    createWindow(loopbackOptions());
    auto *logOut = window->findChild<QAction *>(QStringLiteral("actFileLogOut"));
    // Before the login there is no session to leave, so the action is off. It comes on with the
    // join and goes off again after the log out.
    QVERIFY(!logOut->isEnabled());
    logInAndJoin();
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Started")));
    QVERIFY(logOut->isEnabled());
    logOut->trigger();
    // Checked without waiting: the form must be there when the action returns, while the
    // connection closes behind it.
    QVERIFY(loginDialog()->isVisible());
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    // Enter alone does not log the same user in again.
    QVERIFY(loginDialog()->password().isEmpty());
    // The empty password is what disables OK, so the user has to type it again; the name above is
    // kept.
    QVERIFY(!loginForm(*loginDialog()).okButton->isEnabled());
    QCOMPARE(loginDialog()->focusWidget(), loginForm(*loginDialog())._lePassword);
    QVERIFY(waitForRunEnded());
    QVERIFY(service->waitForNoConnection());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Offline"));
    QVERIFY(statusLabel(2)->text().isEmpty());
    // The team's label is emptied and hidden, whereas those for the connection and UDP stay and
    // change their text.
    QVERIFY(statusLabel(2)->isHidden());
    QVERIFY(!window->findChild<QMenu *>(QStringLiteral("menuCluster"))->menuAction()->isVisible());
    QVERIFY(!logOut->isEnabled());
    // No reconnection after a log out.
    QCOMPARE(session()->state().reason, SessionState::Reason::LoggedOut);
    // The service itself has not failed, so it is the recorded log out that keeps the session from
    // reconnecting.
    QVERIFY(session()->state().ended());
    QCOMPARE(service->connectionsAccepted(), 1);

    // The next login starts a session of its own, sender included.
    loginForm(*loginDialog())._lePassword->setText(QStringLiteral("Demo-pass1"));
    // Typing the password is enough to enable OK again, as the name is still in the form.
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    // UDP went offline with the log out, so this label shows that sending has started again for
    // the new session.
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Started")));
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    QVERIFY(modals->seen().isEmpty());
}

void TestLoginFlow::switchTeamChoosesAnother()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    QList<int> preselected;
    modals->setDialogHandler([&preselected](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"));
        // Records the row on which the dialog opens, and its length tells the handler which call
        // this is: at size 1 it picks row 1, Blue, and after that row 0, Red.
        preselected.append(list->currentRow());
        // Blue first, Red at the switch.
        list->setCurrentRow(preselected.size() == 1 ? 1 : 0);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    createWindow(loopbackOptions());
    logInAndJoin();
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Blue")));
    auto *team = window->findChild<QMenu *>(QStringLiteral("menuCluster"));
    auto *switchTeam = window->findChild<QAction *>(QStringLiteral("actClusterSwitchTeam"));
    QVERIFY(team->menuAction()->isVisible());
    QVERIFY(switchTeam->isVisible());
    QCOMPARE(switchTeam->text(), QStringLiteral("&Switch Team…"));
    // Not an administrator: only the switch.
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("actClusterUsers"))->isVisible());
    // A QPointer turns null when its object is destroyed, which lets the test wait for the old
    // team's view to go. A plain pointer could not show that.
    const QPointer<RadioTraffic> blueTraffic = window->findChild<RadioTraffic *>();

    switchTeam->trigger();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    // Taken after the switch, as the number to compare with when the current team is chosen again.
    const int connections = service->connectionsAccepted();
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    // The dialog opened on row 0 at first and on row 1 at the switch, which is Blue, the team of
    // the moment.
    QCOMPARE(preselected, (QList<int>{0, 1}));
    // A new team, a new traffic view; the sender went on running.
    QVERIFY(waitUntil([&] { return !blueTraffic; }));
    // The old view is gone and one is left, so the switch has replaced the view and not added a
    // second one.
    QCOMPARE(window->findChildren<RadioTraffic *>().size(), 1);
    QCOMPARE(modals->titles(), (QStringList{"Select Team", "Select Team"}));
    // The switch also updates the remembered team, from Blue to Red, 7.
    QCOMPARE(RememberedChoices().team(), 7);

    // The current team chosen: the connection stays.
    switchTeam->trigger();
    // Nothing is sent when the team stays the same, so the test waits for the dialog's third
    // appearance and not for a message.
    QVERIFY(waitUntil([&] { return preselected.size() == 3; }));
    // The third time the dialog opens on row 0, now Red's, and the handler picks that row again.
    QCOMPARE(preselected, (QList<int>{0, 1, 0}));
    QCOMPARE(session()->phase(), SessionState::Phase::Joined);
    // Still the two joins from before: choosing the current team must not send another.
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).size(), 2);
    QCOMPARE(service->connectionsAccepted(), connections);
    QCOMPARE(statusLabel(2)->text(), QStringLiteral("Team: Red"));
}

QTEST_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
