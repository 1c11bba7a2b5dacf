#include "WindowFixture.h"

using namespace kv;
using namespace kv::test;

// The password change the service demands.
class TestPasswordChangeFlow : public WindowFixture
{
    Q_OBJECT

private slots:
    void forcedPasswordChangeRetriesAfterFailure();
    void forcedPasswordChangeLogOut();
};

void TestPasswordChangeFlow::forcedPasswordChangeRetriesAfterFailure()
{
    service->script.login = ScriptedService::Login::ChangePassword;
    service->script.failedPasswordChanges = 1;
    modals->setDialogHandler([](QWidget *dialog) {
        if (dialog->objectName() != QStringLiteral("ChangePassword"))
            return false;
        auto *current = dialog->findChild<QLineEdit *>(QStringLiteral("_leOldPW"));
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
    QVERIFY(service->waitFor(MessageType::CHANGE_PW, 2));
    QVERIFY(waitUntil([&] { return window->findChild<QDialog *>("ChangePassword") == nullptr; }));
    QTest::qWait(100);
    QVERIFY(modals->waitForCount(4));
    QCOMPARE(modals->titles(),
             (QStringList{"Password Change", "Failed", "Password Change", "Password Changed"}));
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
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForWorkerStopped());
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->focusWidget(), loginDialog()->_lePassword);
    // Nothing sent, no loop back into the dialog, no reconnection.
    QTest::qWait(1200);
    QCOMPARE(modals->titles(), QStringList{"Password Change"});
    QVERIFY(service->receivedOf(MessageType::CHANGE_PW).isEmpty());
    QCOMPARE(service->connectionsAccepted(), 1);
}

QTEST_MAIN(TestPasswordChangeFlow)
#include "tst_passwordchangeflow.moc"
