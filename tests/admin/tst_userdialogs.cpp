/*
 * Drives the user, level and radio dialogs through their widgets, found by object name, and checks
 * what the dialogs show, refuse and return. Modal runs are answered by a handler or a script put
 * in place before exec() or open(), because nothing else would close the dialog. The slots ending
 * in _data fill tables whose columns the slot of the same name fetches by name and type. Each test
 * function builds its own dialog on the stack, so no form state passes from one row or test to the
 * next.
 */
#include "ClusterUserSecurity.h"
#include "DialogScript.h"
#include "ModalWatcher.h"
#include "RadioEdit.h"
#include "UserEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using kv::test::ModalWatcher;

class TestUserDialogs : public QObject
{
    Q_OBJECT

private slots:
    void levelDialogPresetAcceptedUnchanged_data();
    void levelDialogPresetAcceptedUnchanged();
    void levelDialogOffersThreeLevels();

    void userEditModes();
    void toUser_data();
    void toUser();
    void openWithEmail_data();
    void openWithEmail();
    void okNeedsNameAndValidEmail_data();
    void okNeedsNameAndValidEmail();
    void levelDialogNamesUserAndTeam_data();
    void levelDialogNamesUserAndTeam();

    void radioEditLimits();
};

void TestUserDialogs::levelDialogPresetAcceptedUnchanged_data()
{
    // The levels match the combo's order, which levelDialogOffersThreeLevels() checks: 0 Normal, 1
    // Admin, 2 Supervisor.
    QTest::addColumn<int>("level");
    QTest::newRow("normal") << 0;
    QTest::newRow("admin") << 1;
    QTest::newRow("supervisor") << 2;
}

void TestUserDialogs::levelDialogPresetAcceptedUnchanged()
{
    QFETCH(int, level);
    kv::ClusterUserSecurity dialog;
    // The handler touches nothing but OK, so the level read after exec() must be the one set here.
    dialog.setLevel(level);
    ModalWatcher watcher;
    watcher.setDialogHandler([](QWidget *widget) {
        auto *box = widget->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // The click is queued so that the handler returns first; it then runs in the event loop of
        // exec() and closes the dialog.
        QMetaObject::invokeMethod(box->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        return true;
    });
    // exec() returns an int and QCOMPARE wants both sides of one type, hence the cast of the
    // enumerator.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedLevel(), level);
}

void TestUserDialogs::levelDialogOffersThreeLevels()
{
    kv::ClusterUserSecurity dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("User Level"));
    // Without setLevel() the dialog starts on the first entry, level 0.
    QCOMPARE(dialog.selectedLevel(), 0);
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cmbLevels"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("Normal"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Admin"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Supervisor"));

    // Cancel rejects.
    ModalWatcher watcher;
    watcher.setDialogHandler([](QWidget *widget) {
        auto *box = widget->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QMetaObject::invokeMethod(box->button(QDialogButtonBox::Cancel), "click",
                                  Qt::QueuedConnection);
        return true;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestUserDialogs::userEditModes()
{
    // The dialog opens with the admin tick box on show; setTeamMode() swaps it for the list of
    // security levels.
    kv::UserEdit dialog;
    auto *admin = dialog.findChild<QCheckBox *>(QStringLiteral("_chkAdmin"));
    auto *adminLabel = dialog.findChild<QLabel *>(QStringLiteral("_lblAdmin"));
    auto *security = dialog.findChild<QComboBox *>(QStringLiteral("_cmbSecurity"));
    auto *securityLabel = dialog.findChild<QLabel *>(QStringLiteral("_lblSecurity"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("User"));
    // The dialog is not shown in this test, so isVisible() would be false for all four widgets.
    // isHidden() tells which of them were hidden on purpose.
    QVERIFY(!admin->isHidden() && !adminLabel->isHidden());
    QVERIFY(security->isHidden() && securityLabel->isHidden());
    QVERIFY(!admin->isChecked());
    QCOMPARE(dialog.securityLevel(), 0);
    QCOMPARE(security->count(), 3);
    QCOMPARE(security->itemText(0), QStringLiteral("Normal"));
    QCOMPARE(security->itemText(1), QStringLiteral("Admin"));
    QCOMPARE(security->itemText(2), QStringLiteral("Supervisor"));

    // The tick is set first to prove that the switch clears it. Left in place, it would be out of
    // sight and still reach toUser().admin.
    admin->setChecked(true);
    dialog.setTeamMode();
    QVERIFY(admin->isHidden() && adminLabel->isHidden());
    QVERIFY(!security->isHidden() && !securityLabel->isHidden());
    QVERIFY(!admin->isChecked());
    QCOMPARE(dialog.toUser().admin, uint8_t(0));

    // The index is the level: entry 2, Supervisor, gives securityLevel() 2.
    security->setCurrentIndex(2);
    QCOMPARE(dialog.securityLevel(), 2);
}

void TestUserDialogs::toUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QByteArray>("emailBytes");

    // The whole address is lower-cased, the part before the @ included, while the name keeps its
    // case.
    QTest::newRow("lower-cased address")
        << QStringLiteral("Joe Smith") << QStringLiteral("Joe.Smith@Example.COM") << false
        << QByteArray("Joe Smith") << QByteArray("joe.smith@example.com");
    // The expected UTF-8 is spelt in bytes: ë is c3 ab, Å is c3 85, ö is c3 b6. Each escape ends
    // because the next character is no hex digit; a letter from a to f there would be swallowed,
    // and the literal would have to be split.
    QTest::newRow("UTF-8 name, admin")
        << QStringLiteral("Zoë Ångström") << QStringLiteral("zoe@example.com") << true
        << QByteArray("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m") << QByteArray("zoe@example.com");
    // toUser() takes an empty name as it is; the demand for a name is tested on the OK button in
    // okNeedsNameAndValidEmail().
    QTest::newRow("empty name") << QString() << QStringLiteral("A@B.C") << false << QByteArray()
                                << QByteArray("a@b.c");
}

void TestUserDialogs::toUser()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(bool, admin);
    QFETCH(QByteArray, nameBytes);
    QFETCH(QByteArray, emailBytes);

    kv::UserEdit dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("_leName"))->setText(name);
    dialog.findChild<QLineEdit *>(QStringLiteral("_leEmail"))->setText(email);
    dialog.findChild<QCheckBox *>(QStringLiteral("_chkAdmin"))->setChecked(admin);
    const kv::user_t user = dialog.toUser();
    QCOMPARE(QByteArray::fromStdString(user.name), nameBytes);
    QCOMPARE(QByteArray::fromStdString(user.email), emailBytes);
    QCOMPARE(user.admin, uint8_t(admin ? 1 : 0));
    // The form has no field for these two, so a user built from it carries zero in both.
    QCOMPARE(user.id, 0);
    QCOMPARE(user.opaqueFlag, uint8_t(0));
}

void TestUserDialogs::openWithEmail_data()
{
    QTest::addColumn<QString>("email");
    // The rows carry callables. QFETCH must name exactly this list type, or the fetch fails.
    QTest::addColumn<QList<DialogScript::Step>>("steps");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("finalEmail");

    using Texts = QMap<QString, QString>;
    // Tries OK and Enter on an incomplete form, then cancels.
    const DialogScript::Step refusedThenCancelled = [](QDialog *dialog) {
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("_pbOK"));
        QVERIFY(!ok->isEnabled());
        // Return in a line edit is the keyboard's way to the default button, so it must not get
        // past the disabled OK either.
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("_leEmail")), Qt::Key_Return);
        // A disabled button does not stop a direct accept(), so the dialog itself has to refuse it
        // and stay open.
        dialog->accept();
        QVERIFY(dialog->isVisible());
        // The refusals leave the dialog open; this ends it, so that finished() is emitted and the
        // test's wait is over.
        DialogScript::reject()(dialog);
    };
    // The field keeps the capitals as typed; lower-casing shows in the result of toUser(), not on
    // the form.
    QTest::newRow("valid address accepted")
        << QStringLiteral("Joe@Example.com") << QList<DialogScript::Step>{DialogScript::accept()}
        << true << QStringLiteral("Joe@Example.com");
    QTest::newRow("cancelled at once")
        << QStringLiteral("joe@example.com") << QList<DialogScript::Step>{DialogScript::reject()}
        << false << QStringLiteral("joe@example.com");
    QTest::newRow("invalid address cannot be accepted")
        << QStringLiteral("joe@localhost") << QList<DialogScript::Step>{refusedThenCancelled}
        << false << QStringLiteral("joe@localhost");
    // The address starts with a trailing blank and ends without it, which shows that the step's
    // text replaced the preset one before OK.
    QTest::newRow("invalid, corrected, accepted")
        << QStringLiteral("joe@example.com ")
        << QList<DialogScript::Step>{DialogScript::accept(Texts{{"_leEmail", "joe@example.com"}})}
        << true << QStringLiteral("joe@example.com");
}

void TestUserDialogs::openWithEmail()
{
    QFETCH(QString, email);
    QFETCH(QList<DialogScript::Step>, steps);
    QFETCH(bool, result);
    QFETCH(QString, finalEmail);

    kv::UserEdit dialog;
    dialog.setTeamMode();
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("_leName"));
    // With a name in place, the address alone decides whether OK is enabled.
    name->setText(QStringLiteral("Joe"));
    ModalWatcher watcher;
    DialogScript script(watcher);
    for (const DialogScript::Step &step : steps)
        script.then(step);

    dialog.setEmail(email);
    // The spy is connected before open(), so that no emission can slip by. open() returns at once,
    // unlike exec(), and the script runs while wait() turns the event loop.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(finished.wait());
    // One emission in all: a refused accept() must not report the dialog as finished.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt() == QDialog::Accepted, result);
    QCOMPARE(watcher.titles(), QStringList{QStringLiteral("User")}); // no box of its own
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("_leEmail"))->text(), finalEmail);
    QCOMPARE(name->text(), QStringLiteral("Joe")); // fields stay as the user left them
}

void TestUserDialogs::okNeedsNameAndValidEmail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty form") << QString() << QString() << false;
    QTest::newRow("no name") << QString() << QStringLiteral("joe@example.com") << false;
    // Two blanks count as no name, so a plain test for an empty text would not do.
    QTest::newRow("blank name") << QStringLiteral("  ") << QStringLiteral("joe@example.com")
                                << false;
    QTest::newRow("no email") << QStringLiteral("Joe") << QString() << false;
    // An @ and a host are not enough: a host without a dot is refused.
    QTest::newRow("invalid email")
        << QStringLiteral("Joe") << QStringLiteral("joe@localhost") << false;
    QTest::newRow("complete") << QStringLiteral("Joe") << QStringLiteral("joe@example.com") << true;
}

// Enter on an incomplete form creates nobody: OK stays disabled and says why.
void TestUserDialogs::okNeedsNameAndValidEmail()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(bool, enabled);
    kv::UserEdit dialog;
    dialog.setTeamMode();
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("_pbOK"));
    QVERIFY(!ok->isEnabled());
    // show() instead of exec() leaves control here, so the test can type and look at the button in
    // between.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Typing takes the path of real input. For the rows with an empty text it sends no keys, and
    // the field stays untouched.
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("_leName")), name);
    auto *emailEdit = dialog.findChild<QLineEdit *>(QStringLiteral("_leEmail"));
    QTest::keyClicks(emailEdit, email);
    QCOMPARE(ok->isEnabled(), enabled);
    // Both comparisons use the same flag: the tool tip is empty exactly when OK is enabled, and
    // gives the reason otherwise.
    QCOMPARE(ok->toolTip().isEmpty(), enabled);
    QTest::keyClick(emailEdit, Qt::Key_Return);
    // A dialog's result starts as Rejected, so a refused Enter reads the same as a cancel. The
    // visibility check below tells them apart: a refused dialog is still open.
    QCOMPARE(dialog.result(), enabled ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.isVisible(), !enabled);
}

void TestUserDialogs::levelDialogNamesUserAndTeam_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("team");
    QTest::addColumn<QString>("text");
    // The single ampersand before "level" marks the shortcut key L; the plain literals are stored
    // as QString, as the columns demand.
    QTest::newRow("user and team") << "Joe (joe@example.com)"
                                   << "North"
                                   << "Security &level of Joe (joe@example.com) in the team North:";
    // An empty team drops the words "in the team" altogether.
    QTest::newRow("team not known")
        << "joe@example.com" << QString() << "Security &level of joe@example.com:";
    // An ampersand in a name is doubled, so that it shows instead of marking a key.
    QTest::newRow("ampersands are text") << "A&B"
                                         << "R&D"
                                         << "Security &level of A&&B in the team R&&D:";
}

void TestUserDialogs::levelDialogNamesUserAndTeam()
{
    QFETCH(QString, user);
    QFETCH(QString, team);
    QFETCH(QString, text);
    kv::ClusterUserSecurity dialog;
    dialog.setSubject(user, team);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lblSubject"));
    QCOMPARE(label->text(), text);
    // A label takes no input of its own; its shortcut moves the focus to the buddy, so without one
    // the marked key would do nothing.
    QCOMPARE(label->buddy(), dialog.findChild<QComboBox *>(QStringLiteral("cmbLevels")));
}

void TestUserDialogs::radioEditLimits()
{
    kv::RadioEdit dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Radio"));
    auto *serial = dialog.findChild<QSpinBox *>(QStringLiteral("_sbSerialNumber"));
    QCOMPARE(serial->value(), 1);
    // The spin box clamps to 1 to 32767: 0 becomes 1, and 40000 below becomes 32767.
    serial->setValue(0);
    QCOMPARE(serial->value(), 1);
    serial->setValue(40000);
    QCOMPARE(serial->value(), 32767);
    // Typing does not go through setValue(). A 9 after 32767 would make 327679, which must not
    // become the value.
    QTest::keyClicks(serial, QStringLiteral("9"));
    QVERIFY(serial->value() <= 32767);

    const QList<QPair<QString, int>> limits{{"_leIMEI", 32}, {"_lePrefix", 10}, {"_leSuffix", 10}};
    for (const auto &[name, limit] : limits) {
        auto *edit = dialog.findChild<QLineEdit *>(name);
        // The same line serves three fields, so the message names the one that is missing.
        QVERIFY2(edit, qPrintable(name));
        QVERIFY(edit->text().isEmpty());
        // Five keys more than the field may hold: 37 for a limit of 32, 15 for a limit of 10. The
        // surplus must be dropped.
        QTest::keyClicks(edit, QString(limit + 5, QLatin1Char('7')));
        QCOMPARE(edit->text().size(), limit);
    }
}

// The class with Q_OBJECT lives in a .cpp file, so moc's output has to be included below it.
QTEST_MAIN(TestUserDialogs)
#include "tst_userdialogs.moc"
