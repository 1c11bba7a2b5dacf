/*
 * Runs the client's window against a scripted service and checks the password change both when the
 * service demands it at login and when the user asks for it. A test sets the service's script,
 * installs a handler that plays the dialog, creates the window and logs in. It then reads the
 * outcome from the titles seen, the messages the service received, the session's state and the
 * login form. The handler fills in the fields while the dialog is being shown and only queues the
 * button click, so the dialog closes after the handler has returned.
 */
#include "ChangePassword.h"
#include "LoginForm.h"
#include "MemoryPasswordStore.h"
#include "Session.h"
#include "WindowFixture.h"

using namespace kv;
using namespace kv::test;

namespace {

const QString LOGIN_PASSWORD = QStringLiteral("Demo-pass1");

// Searches all descendants by object name, so the names passed must match those in the dialog's
// form.
QLineEdit *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

void click(QWidget *dialog, const char *button)
{
    // A direct click would act on the dialog while the handler that was called for it is still
    // running.
    QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QLatin1String(button)),
                              &QPushButton::click, Qt::QueuedConnection);
}

} // namespace

// The password change: demanded by the service at login, or the user's own
// through File > Change Password….
class TestPasswordChangeFlow : public WindowFixture
{
    Q_OBJECT

private slots:
    void forcedPasswordChangeRetriesAfterFailure();
    void forcedPasswordChangeLogOut();
    void voluntaryChange_data();
    void voluntaryChange();
    void newPasswordHoldsForRejoinAndKeychain_data();
    void newPasswordHoldsForRejoinAndKeychain();
    void changePasswordOnlyWhileLoggedIn();

private:
    // This and session() look under the window, so they need createWindow() to have run.
    QAction *changePasswordAction() const
    {
        return window->findChild<QAction *>(QStringLiteral("actFileChangePassword"));
    }
    Session *session() const { return window->findChild<Session *>(); }
    // Plays the voluntary dialog: at each showing the current password of
    // the next entry is typed with a valid new one and OK pressed; an empty
    // entry presses Cancel. Each showing's fields as found are recorded.
    void playVoluntaryDialog(const QStringList &currents);

    // One entry is used up per showing. They are members because the handler runs long after
    // playVoluntaryDialog() has returned.
    QStringList _currentsLeft;
    // "current|new" as each showing found the fields.
    QStringList _found;
};

void TestPasswordChangeFlow::playVoluntaryDialog(const QStringList &currents)
{
    _currentsLeft = currents;
    _found.clear();
    modals->setDialogHandler([this](QWidget *dialog) {
        // False means not handled here, as for message boxes or for more showings than there are
        // entries.
        if (dialog->objectName() != QStringLiteral("ChangePassword") || _currentsLeft.isEmpty())
            return false;
        QLineEdit *current = field(dialog, "_leOldPW");
        // In a voluntary change the user types the current password, so the field must be open. A
        // demanded change shows it filled in and locked.
        if (!current->isEnabled())
            return false;
        // Recorded before anything is typed, so it shows what the dialog came with: "|" at a first
        // showing, and the two passwords typed before when it comes back after a refusal.
        _found.append(current->text() + '|' + field(dialog, "_leNewPW")->text());
        const QString typed = _currentsLeft.takeFirst();
        if (typed.isEmpty()) {
            click(dialog, "pbCancel");
            return true;
        }
        current->setText(typed);
        field(dialog, "_leNewPW")->setText(VALID_NEW_PASSWORD);
        field(dialog, "_leConfirmPW")->setText(VALID_NEW_PASSWORD);
        click(dialog, "pbOK");
        return true;
    });
}

void TestPasswordChangeFlow::forcedPasswordChangeRetriesAfterFailure()
{
    service->script.login = ScriptedService::Login::ChangePassword;
    // One refusal and then success, which makes two CHANGE_PW messages and two showings of the
    // dialog.
    service->script.failedPasswordChanges = 1;
    modals->setDialogHandler([](QWidget *dialog) {
        if (dialog->objectName() != QStringLiteral("ChangePassword"))
            return false;
        auto *current = dialog->findChild<QLineEdit *>(QStringLiteral("_leOldPW"));
        // The login password must be filled in and locked at both showings. Otherwise the handler
        // declines the dialog and the expected exchange does not come about.
        if (current->text() != QStringLiteral("Demo-pass1") || current->isEnabled())
            return false;
        dialog->findChild<QLineEdit *>(QStringLiteral("_leNewPW"))->setText(VALID_NEW_PASSWORD);
        dialog->findChild<QLineEdit *>(QStringLiteral("_leConfirmPW"))->setText(VALID_NEW_PASSWORD);
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QStringLiteral("pbOK")),
                                  &QPushButton::click, Qt::QueuedConnection);
        return true;
    });
    createWindow(loopbackOptions());
    logIn();
    // The second request reaches the service before the client has its answer, so the test goes on
    // to wait for the dialog to be gone and for all four showings.
    QVERIFY(service->waitFor(MessageType::CHANGE_PW, 2));
    QVERIFY(waitUntil([&] { return window->findChild<QDialog *>("ChangePassword") == nullptr; }));
    QVERIFY(modals->waitForCount(4));
    QCOMPARE(modals->titles(),
             (QStringList{"Password Change", "Failed", "Password Change", "Password Changed"}));
    // Entry 0 is the dialog, 1 the refusal, 2 the dialog again and 3 the confirmation.
    QCOMPARE(modals->seen().at(1).kind, QStringLiteral("warning"));
    QCOMPARE(modals->seen().at(1).text,
             QStringLiteral("Password change failed: Password was used before."));
    QCOMPARE(modals->seen().at(3).text, QStringLiteral("Your password has been changed."));
}

void TestPasswordChangeFlow::forcedPasswordChangeLogOut()
{
    service->script.login = ScriptedService::Login::ChangePassword;
    modals->setDialogHandler([](QWidget *dialog) {
        if (dialog->objectName() != QStringLiteral("ChangePassword"))
            return false;
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QStringLiteral("pbCancel")),
                                  &QPushButton::click, Qt::QueuedConnection);
        return true;
    });
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    // Cancelling a demanded change leads back to the login form, with the user name kept and the
    // keyboard in the password field.
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForRunEnded());
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->focusWidget(), loginForm(*loginDialog())._lePassword);
    // Nothing sent, no loop back into the dialog, no reconnection.
    QVERIFY(session()->state().ended());
    QCOMPARE(modals->titles(), QStringList{"Password Change"});
    QVERIFY(service->receivedOf(MessageType::CHANGE_PW).isEmpty());
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestPasswordChangeFlow::voluntaryChange_data()
{
    // The handler types one entry of currents per showing, and found is what it saw in the fields
    // before typing. The last column tells whether an attempt was accepted in the end.
    QTest::addColumn<QStringList>("currents");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<bool>("changed");

    const QString wrong = QStringLiteral("Wrong-pass1");
    const QString fresh = QStringLiteral("|");
    const QString kept = wrong + '|' + VALID_NEW_PASSWORD;
    QTest::newRow("accepted") << QStringList{LOGIN_PASSWORD}
                              << QStringList{"Password Change", "Password Changed"}
                              << QStringList{fresh} << true;
    QTest::newRow("wrong current password, corrected")
        << QStringList{wrong, LOGIN_PASSWORD}
        << QStringList{"Password Change", "Failed", "Password Change", "Password Changed"}
        << QStringList{fresh, kept} << true;
    QTest::newRow("wrong current password, then cancelled")
        << QStringList{wrong, QString()}
        << QStringList{"Password Change", "Failed", "Password Change"} << QStringList{fresh, kept}
        << false;
    QTest::newRow("cancelled") << QStringList{QString()} << QStringList{"Password Change"}
                               << QStringList{fresh} << false;
}

// The service checks the proof of the typed current password.
void TestPasswordChangeFlow::voluntaryChange()
{
    QFETCH(QStringList, currents);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, found);
    QFETCH(bool, changed);
    service->script.password = LOGIN_PASSWORD;
    createWindow(loopbackOptions());
    logInAndJoin();
    // Triggering a disabled action does nothing, so the test waits until it is enabled.
    QVERIFY(waitUntil([&] { return changePasswordAction()->isEnabled(); }));
    playVoluntaryDialog(currents);
    changePasswordAction()->trigger();
    QVERIFY(modals->waitForCount(int(titles.size())));
    QVERIFY(waitUntil([&] { return window->findChild<ChangePassword *>() == nullptr; }));
    // Nothing more follows: two keepalive rounds later the count stands.
    const int keepalives = int(service->receivedOf(MessageType::KEEPALIVE).size());
    QVERIFY(service->waitFor(MessageType::KEEPALIVE, keepalives + 2));

    QCOMPARE(modals->titles(), titles);
    QCOMPARE(_found, found);
    const int refused = int(titles.count(QStringLiteral("Failed")));
    // Each refusal and the final success take one message, Cancel none. Wrong then corrected gives
    // 1 + 1 = 2, wrong then cancelled 1 + 0 = 1.
    QCOMPARE(service->receivedOf(MessageType::CHANGE_PW).size(), refused + (changed ? 1 : 0));
    if (refused > 0)
        QCOMPARE(modals->seen().at(1).text,
                 QStringLiteral("Password change failed: The current password is not correct."));
    QCOMPARE(session()->phase(), SessionState::Phase::Joined);
    QCOMPARE(service->connectionsAccepted(), 1);
    // The login form follows only an accepted change. A wrong password typed in the dialog leaves
    // it alone.
    QCOMPARE(loginDialog()->password(), changed ? VALID_NEW_PASSWORD : LOGIN_PASSWORD);
}

void TestPasswordChangeFlow::newPasswordHoldsForRejoinAndKeychain_data()
{
    QTest::addColumn<bool>("forced");
    QTest::newRow("demanded at login") << true;
    QTest::newRow("the user's own") << false;
}

// After the change the session's rejoin, the login form and the remembered
// password all hold the new one; the service refuses the old one.
void TestPasswordChangeFlow::newPasswordHoldsForRejoinAndKeychain()
{
    QFETCH(bool, forced);
    service->script.password = LOGIN_PASSWORD;
    if (forced)
        service->script.login = ScriptedService::Login::ChangePassword;
    MemoryPasswordStore *store = nullptr;
    MainWindow::Options options = loopbackOptions();
    // The factory gives the store away and keeps a bare pointer for the checks. It is null until
    // createWindow() has called the factory, which the QVERIFY after that call confirms.
    options.passwordStore = [&store] {
        auto made = std::make_unique<MemoryPasswordStore>();
        store = made.get();
        return made;
    };
    // A demanded change comes up during the login, so its handler must be in place before. It
    // leaves the current password alone, as the dialog brings it filled in.
    if (forced) {
        modals->setDialogHandler([](QWidget *dialog) {
            if (dialog->objectName() != QStringLiteral("ChangePassword"))
                return false;
            field(dialog, "_leNewPW")->setText(VALID_NEW_PASSWORD);
            field(dialog, "_leConfirmPW")->setText(VALID_NEW_PASSWORD);
            click(dialog, "pbOK");
            return true;
        });
    } else {
        playVoluntaryDialog({LOGIN_PASSWORD});
    }
    createWindow(options);
    QVERIFY(store);
    loginForm(*loginDialog())._chkRememberPassword->setChecked(true);
    logInAndJoin();
    if (!forced)
        changePasswordAction()->trigger();
    QVERIFY(
        waitUntil([&] { return modals->titles().contains(QStringLiteral("Password Changed")); }));
    QCOMPARE(service->receivedOf(MessageType::CHANGE_PW).size(), 1);
    QCOMPARE(loginDialog()->password(), VALID_NEW_PASSWORD);
    // Exactly one entry, so the old password is not kept beside the new one.
    QCOMPARE(store->entries.values(), QStringList{VALID_NEW_PASSWORD});

    // The drop makes the session join again with the password it now holds. Two AUTHENTICATE
    // messages in all, one for each join, mean that the first try was accepted.
    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2, 15000));
    QVERIFY(waitUntil([&] { return session()->phase() == SessionState::Phase::Joined; }));
    QCOMPARE(service->receivedOf(MessageType::AUTHENTICATE).size(), 2);
    // The rejoin did not bring the dialog up again.
    QCOMPARE(count(QStringLiteral("Password Change")), 1);
}

void TestPasswordChangeFlow::changePasswordOnlyWhileLoggedIn()
{
    createWindow(loopbackOptions());
    QAction *change = changePasswordAction();
    QVERIFY(!change->isEnabled());
    change->trigger();
    QVERIFY(window->findChild<ChangePassword *>() == nullptr);

    logInAndJoin();
    QVERIFY(change->isEnabled());
    // Dropped, with the service gone: reconnecting is not logged in.
    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return session()->phase() != SessionState::Phase::Joined; }));
    QVERIFY(!change->isEnabled());
    QVERIFY(service->listen());
    // The longer limit leaves room for the client's pauses between tries.
    QVERIFY(waitUntil([&] { return session()->phase() == SessionState::Phase::Joined; }, 20000));
    QVERIFY(change->isEnabled());

    window->findChild<QAction *>(QStringLiteral("actFileLogOut"))->trigger();
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(!change->isEnabled());
    QVERIFY(service->receivedOf(MessageType::CHANGE_PW).isEmpty());
}

QTEST_MAIN(TestPasswordChangeFlow)
#include "tst_passwordchangeflow.moc"
