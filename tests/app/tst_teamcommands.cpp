/*
 * Drives the main window against a scripted service and checks which boxes, views and requests the
 * Team commands lead to. Each test sets the script's level before it creates the window, logs in
 * and joins, then pushes service messages or triggers actions found by object name, and polls for
 * the result. The unnamed namespace builds the pushed messages. Tests that click or watch a box
 * themselves first drop the fixture's `modals`; the lookup tests keep it and read what it
 * recorded.
 */
#include "ClusterUserSecurity.h"
#include "LoginForm.h"
#include "RecordEncoder.h"
#include "WindowFixture.h"

#include <QToolBar>

using namespace kv;
using namespace kv::test;

// The Team menu's commands against a scripted service: the lookup's boxes and dialogs, the
// follow-ups of a registration, the views across a reconnection.
class TestTeamCommands : public WindowFixture
{
    Q_OBJECT

private slots:
    void adminReconnectKeepsViewAndConnections();
    void teamCommandBoxes_data();
    void teamCommandBoxes();
    void registrationsFollowedUpWhileBoxOpen();
    void passwordResetsAllShown();
    void logOutLeavesTheUsersView();
    void memberBoxClosedWhenSessionEnds_data();
    void memberBoxClosedWhenSessionEnds();
};

namespace {

cluster_user_t member(int32_t id, const char *name)
{
    cluster_user_t record;
    record.userId = id;
    record.name = name;
    record.email = std::string(name) + "@example.org";
    return record;
}

// The service's answers, as the scripted service sends them.
Message teamMembers(int32_t me, const ClusterUserVector_t &members)
{
    // "me" is an id sent apart from the list; the callers pass 1, which is also ada's id in the
    // list.
    Message message(code(MessageType::CLUSTER_USERS));
    message.setI32("me", me);
    message.setSharedBytes("users", encodeList(members));
    return message;
}

Message passwordReset(int32_t user, const char *password)
{
    // The id and the password share the key "1" and differ only in value type, so the setters must
    // stay setI32 and setString.
    Message message(code(MessageType::RESET_PW));
    message.setI32("1", user);
    message.setString("1", password);
    return message;
}

Message userLookedUp(const char *email, int32_t user)
{
    // "user" carries the outcome of the lookup as well as an id. The tests send -1 for an account
    // already in the team, 0 for no account, and 7 for an account that can be invited.
    Message message(code(MessageType::USER_EXISTS));
    message.setI32("user", user);
    message.setString("email", email);
    return message;
}

Message userRegistered(const user_t &user, const char *password)
{
    // The account travels as an encoded list of one, under the same "_" key as the password
    // string.
    Message message(code(MessageType::USER_JOIN_CLUSTER));
    message.setSharedBytes("_", encodeList(std::vector<user_t>{user}));
    message.setString("_", password);
    return message;
}

} // namespace

// Two resets of one member while the first box is open: the clipboard holds
// the last password, and each password is shown in a box of its own.
void TestTeamCommands::passwordResetsAllShown()
{
    modals.reset(); // the boxes are answered here
    service->script.level = 1;
    createWindow(loopbackOptions());
    logInAndJoin();
    window->findChild<QAction *>(QStringLiteral("actClusterUsers"))->trigger();
    service->send(teamMembers(1, {member(1, "ada"), member(2, "bo")}));
    service->send(passwordReset(2, "Reset-pw1"));
    service->send(passwordReset(2, "Reset-pw2"));
    QVERIFY(waitUntil([] { return topBox() != nullptr; }));
    // No box has been answered yet, so the second reset must reach the clipboard while the first
    // box is still open.
    QVERIFY(waitUntil(
        [] { return QGuiApplication::clipboard()->text() == QLatin1String("Reset-pw2"); }));
    QStringList texts;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(waitUntil([] { return topBox() != nullptr; }));
        // Exactly one box at a time: the second has to wait its turn, not stack on the first.
        // Clicking Ok below is what lets the next round find it.
        QCOMPARE(ModalWatcher::openBoxes(), 1);
        QCOMPARE(topBox()->windowTitle(), QStringLiteral("Password Reset"));
        texts << topBox()->text();
        topBox()->button(QMessageBox::Ok)->click();
    }
    // The boxes come in the order the resets were sent, although the clipboard already holds the
    // later password.
    QVERIFY(texts.at(0).contains(QStringLiteral("\"Reset-pw1\"")));
    QVERIFY(texts.at(1).contains(QStringLiteral("\"Reset-pw2\"")));
    QVERIFY(waitUntil([] { return ModalWatcher::openBoxes() == 0; }));
}

// The users view open at the log out: the next session shows its traffic.
void TestTeamCommands::logOutLeavesTheUsersView()
{
    service->script.level = 1;
    createWindow(loopbackOptions());
    logInAndJoin();
    window->findChild<QAction *>(QStringLiteral("actClusterUsers"))->trigger();
    // This pointer is used again after the log out and the next log in, so the view has to outlive
    // the session it was opened in.
    auto *usersView = window->findChild<ClusterAdmin *>();
    QVERIFY(usersView->isVisible());
    window->findChild<QAction *>(QStringLiteral("actFileLogOut"))->trigger();
    QVERIFY(!usersView->isVisible());
    // isHidden() is true only for a widget hidden itself, not for one that is merely inside a
    // hidden window, so the toolbar must have been hidden explicitly.
    QVERIFY(window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))->isHidden());
    // The first session has to be over before the login form is filled in for the second.
    QVERIFY(waitForRunEnded());
    loginForm(*loginDialog())._lePassword->setText(QStringLiteral("Demo-pass1"));
    QTest::mouseClick(loginForm(*loginDialog()).okButton, Qt::LeftButton);
    // The count includes the join made by logInAndJoin(), so 2 means that the new session has
    // joined.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitUntil([&] {
        // Looked up afresh on every poll, because the view may be created while waiting. Requiring
        // exactly one also rules out a leftover from the first session.
        const QList<RadioTraffic *> views = window->findChildren<RadioTraffic *>();
        return views.size() == 1 && views.first()->isVisible();
    }));
    QVERIFY(!usersView->isVisible());
}

// Accounts registered while the first one's box is still open are invited
// to the team all the same, and each first-login password gets its box.
void TestTeamCommands::registrationsFollowedUpWhileBoxOpen()
{
    modals.reset(); // the boxes are answered here
    service->script.level = 1;
    createWindow(loopbackOptions());
    logInAndJoin();
    service->send(userRegistered(user_t{41, "Nia", "nia@example.org"}, "First-pw1"));
    service->send(userRegistered(user_t{42, "Oli", "oli@example.org"}, "Second-pw2"));
    // Both invitations must arrive before any box is clicked; a follow-up that waited for Ok would
    // time out here.
    QVERIFY(service->waitFor(MessageType::USER_ADD, 2));
    QList<int32_t> added;
    for (const Message &request : service->receivedOf(MessageType::USER_ADD))
        added << request.getI32("user");
    QCOMPARE(added, (QList<int32_t>{41, 42}));
    // Read without polling: the second password must already be on the clipboard once the second
    // USER_ADD has reached the service.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Second-pw2"));
    QStringList texts;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(waitUntil([] { return topBox() != nullptr; }));
        QCOMPARE(ModalWatcher::openBoxes(), 1);
        texts << topBox()->text();
        topBox()->button(QMessageBox::Ok)->click();
    }
    QVERIFY(texts.at(0).contains(QStringLiteral("\"First-pw1\"")));
    QVERIFY(texts.at(1).contains(QStringLiteral("\"Second-pw2\"")));
    QVERIFY(waitUntil([] { return ModalWatcher::openBoxes() == 0; }));
}

void TestTeamCommands::adminReconnectKeepsViewAndConnections()
{
    service->script.level = 1;
    createWindow(loopbackOptions());
    logInAndJoin();
    auto *team = window->findChild<QMenu *>(QStringLiteral("menuCluster"));
    QVERIFY(team->menuAction()->isVisible());
    auto *users = window->findChild<QAction *>(QStringLiteral("actClusterUsers"));
    users->trigger();
    auto *adminView = window->findChild<ClusterAdmin *>();
    QVERIFY(adminView && adminView->isVisible());
    // A QPointer turns null if the view is deleted, so the comparison after the reconnection fails
    // cleanly instead of using a dangling address.
    const QPointer<RadioTraffic> first = window->findChild<RadioTraffic *>();

    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    // The reconnection must keep the very same view object, neither replacing it nor adding
    // another.
    QCOMPARE(window->findChildren<RadioTraffic *>(), QList<RadioTraffic *>{first.data()});
    QVERIFY(team->menuAction()->isVisible());
    // The traffic view waits behind the users view until the toggle.
    QCoreApplication::processEvents();
    auto *traffic = window->findChild<RadioTraffic *>();
    QVERIFY(adminView->isVisible());
    QVERIFY(!traffic->isVisible());
    // The same action that opened the users view now closes it and brings the traffic view back.
    users->trigger();
    QVERIFY(!adminView->isVisible());
    QVERIFY(traffic->isVisible());
    // A message pushed over the new connection must still be handled; -1 gives the one box
    // expected.
    service->send(userLookedUp("eve@example.org", -1));
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->titles(), QStringList{"Already in the Team"});
}

// Each expected entry has the form kind|title|text, compared as a whole with what boxes() returns.
void TestTeamCommands::teamCommandBoxes_data()
{
    QTest::addColumn<int32_t>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("already in the team")
        << -1
        << QStringList{"information|Already in the Team|The account eve@example.org is already a "
                       "member of this team."};
    QTest::newRow("no such user, not registered")
        << 0
        << QStringList{"question|No Such User|No account uses the email address "
                       "eve@example.org. Do you want to register one?"};
}

void TestTeamCommands::teamCommandBoxes()
{
    QFETCH(int32_t, id);
    QFETCH(QStringList, expected);
    service->script.level = 1;
    // Set before the lookup arrives, since the question for id 0 is answered without the test's
    // help.
    modals->setBoxAnswer(QMessageBox::No);
    createWindow(loopbackOptions());
    logInAndJoin();
    service->send(userLookedUp("eve@example.org", id));
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(boxes(), expected);
    // With id 0, the No must stop the command before the registration dialog is made.
    QVERIFY(!window->findChild<QDialog *>(QStringLiteral("UserEdit")));
}

// Crosses the two dialogs with the two ways a session can end, giving four rows.
void TestTeamCommands::memberBoxClosedWhenSessionEnds_data()
{
    QTest::addColumn<bool>("invite"); // else Remove
    QTest::addColumn<bool>("logOut"); // else dropped
    QTest::newRow("remove, dropped") << false << false;
    QTest::newRow("remove, logged out") << false << true;
    QTest::newRow("invite's level, dropped") << true << false;
    QTest::newRow("invite's level, logged out") << true << true;
}

// A Remove confirmation, or the level dialog of an invitation, open when the
// session ends is closed: its answer would go to a session that is gone, or
// to the next one.
void TestTeamCommands::memberBoxClosedWhenSessionEnds()
{
    QFETCH(bool, invite);
    QFETCH(bool, logOut);
    modals.reset(); // the dialog stays open until the session ends
    service->script.level = 1;
    createWindow(loopbackOptions());
    logInAndJoin();
    // Becomes null when the dialog is destroyed, which is how the wait below notices the closing;
    // hiding it would not be enough.
    QPointer<QDialog> dialog;
    if (invite) {
        // Neither -1 nor 0, so the lookup goes on to the level dialog instead of a message box.
        service->send(userLookedUp("eve@example.org", 7));
        QVERIFY(waitUntil([&] { return window->findChild<ClusterUserSecurity *>() != nullptr; }));
        dialog = window->findChild<ClusterUserSecurity *>();
    } else {
        window->findChild<QAction *>(QStringLiteral("actClusterUsers"))->trigger();
        service->send(teamMembers(1, {member(1, "ada"), member(2, "bo")}));
        auto *tree = window->findChild<ClusterAdmin *>()->findChild<QTreeView *>();
        // The rows appear only once the member list has been received, and match() needs a valid
        // first index.
        QVERIFY(waitUntil([tree] { return tree->model()->rowCount() == 2; }));
        // By default match() compares prefixes and stops at the first hit; "ada" does not start
        // with "bo", so the hit is the intended row.
        const QModelIndexList bo =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("bo"));
        QCOMPARE(bo.size(), 1);
        tree->setCurrentIndex(bo.at(0));
        const QList<QAction *> tools =
            window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))->actions();
        // The tool is found by its text, so renaming the action breaks this search.
        const auto remove = std::find_if(tools.begin(), tools.end(), [](const QAction *action) {
            return action->text() == QLatin1String("Remove");
        });
        QVERIFY(remove != tools.end());
        (*remove)->trigger();
        // The trigger has to return with the confirmation still open, as nothing here answers it.
        QVERIFY(waitUntil([] { return topBox() != nullptr; }));
        dialog = topBox();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Remove User"));
    }
    QVERIFY(dialog->isVisible());

    if (logOut)
        window->findChild<QAction *>(QStringLiteral("actFileLogOut"))->trigger();
    else
        service->dropConnections();
    QVERIFY(waitUntil([&dialog] { return dialog.isNull(); }));
    // The absence of requests is checked only after the run has ended or the next session has
    // joined; checked sooner, it could pass before a stray answer was sent.
    if (logOut)
        QVERIFY(waitForRunEnded());
    else
        QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(service->receivedOf(MessageType::CLUSTER_USER_REMOVE).isEmpty());
    QVERIFY(service->receivedOf(MessageType::USER_ADD).isEmpty());
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestTeamCommands)
#include "tst_teamcommands.moc"
