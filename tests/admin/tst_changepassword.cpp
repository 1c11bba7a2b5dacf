#include "ChangePassword.h"
#include "DialogScript.h"
#include "ModalWatcher.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using kv::ChangePassword;
using kv::test::ModalWatcher;
using Texts = QMap<QString, QString>;

namespace {

const QString POLICY =
    QStringLiteral("Password must be at least 8 characters long and\r\n"
                   "contain a mix of lowercase and uppercase characters.\r\n"
                   "It must contain at least one number and one special character.");
const QString TOO_SHORT = QStringLiteral("Password must be at least 8 characters long.");
const QString SAME = QStringLiteral("New password cannot be the same as the old password.");
const QString MISMATCH = QStringLiteral("New passwords do not match.");
const QString NO_SPECIAL = QStringLiteral("Password requires at least one special character.");
const QString NO_MIX =
    QStringLiteral("Password needs at least one digit, uppercase and lowercase character.");

Texts newPassword(const QString &password)
{
    return Texts{{"_leNewPW", password}, {"_leConfirmPW", password}};
}

} // namespace

class TestChangePassword : public QObject
{
    Q_OBJECT

private slots:
    void policy_data();
    void policy();
    void passesPolicyShowsFirstFailure();
    void voluntaryCancelReturnsFalseSilently();
    void voluntaryRetriesUntilValidOrCancelled();
    void forcedCancelWithEmptyFields();
    void forcedCancelWithValidFieldsFromEarlierUse();
    void forcedChangeKeepsCurrentPasswordLongerThanField();

private:
    QLineEdit *edit(ChangePassword &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }
};

void TestChangePassword::policy_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("violation");

    const QString old = QStringLiteral("Old#pass1");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // two UTF-16 units

    QTest::newRow("seven characters, everything else wrong too")
        << QStringLiteral("abcdefg") << QStringLiteral("abcdefg") << QStringLiteral("x")
        << TOO_SHORT;
    QTest::newRow("empty") << QString() << old << QString() << TOO_SHORT;
    QTest::newRow("same as current, confirmation differs")
        << old << old << QStringLiteral("different") << SAME;
    QTest::newRow("sameness is case-sensitive")
        << QStringLiteral("old#PASS1") << old << QStringLiteral("old#PASS1") << QString();
    QTest::newRow("confirmation differs")
        << QStringLiteral("New#pass1") << old << QStringLiteral("New#pass2") << MISMATCH;
    QTest::newRow("letters and digits only, no uppercase either")
        << QStringLiteral("abcdefg1") << old << QStringLiteral("abcdefg1") << NO_SPECIAL;
    QTest::newRow("space counts as special")
        << QStringLiteral("Abcdef1 ") << old << QStringLiteral("Abcdef1 ") << QString();
    QTest::newRow("punctuation counts as special")
        << QStringLiteral("Secret#1") << old << QStringLiteral("Secret#1") << QString();
    QTest::newRow("no uppercase") << QStringLiteral("secret#1") << old << QStringLiteral("secret#1")
                                  << NO_MIX;
    QTest::newRow("no lowercase") << QStringLiteral("SECRET#1") << old << QStringLiteral("SECRET#1")
                                  << NO_MIX;
    QTest::newRow("no digit") << QStringLiteral("Secret#x") << old << QStringLiteral("Secret#x")
                              << NO_MIX;
    const QString accented = QString::fromUtf8("\xc3\x89\xc3\xa9\xc3\xa0\xc3\xa8"
                                               "1234");
    QTest::newRow("accented letters only: special, but no ASCII letters")
        << accented << old << accented << NO_MIX;
    const QString accentedMix = QString::fromUtf8("\xc3\xa9"
                                                  "Abcdef1");
    QTest::newRow("accented letter is the special character")
        << accentedMix << old << accentedMix << QString();
    QTest::newRow("astral character counts twice: 7 code points pass")
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xyz") << old
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xyz") << QString();
    QTest::newRow("astral character counts twice: 6 code points fail")
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xy") << old
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xy") << TOO_SHORT;
}

void TestChangePassword::policy()
{
    QFETCH(QString, password);
    QFETCH(QString, current);
    QFETCH(QString, confirmation);
    QFETCH(QString, violation);
    QCOMPARE(ChangePassword::policyViolation(password, current, confirmation), violation);
}

void TestChangePassword::passesPolicyShowsFirstFailure()
{
    ChangePassword dialog;
    ModalWatcher watcher;
    edit(dialog, "_leOldPW")->setText(QStringLiteral("Old#pass1"));
    edit(dialog, "_leNewPW")->setText(QStringLiteral("New#pass1"));
    edit(dialog, "_leConfirmPW")->setText(QStringLiteral("New#pass"));
    QVERIFY(!dialog.passesPolicy());
    QCOMPARE(watcher.boxes().size(), 1);
    QCOMPARE(watcher.boxes().at(0).kind, QStringLiteral("information"));
    QCOMPARE(watcher.boxes().at(0).title, QStringLiteral("Invalid Password"));
    QCOMPARE(watcher.boxes().at(0).text, MISMATCH);

    edit(dialog, "_leConfirmPW")->setText(QStringLiteral("New#pass1"));
    QVERIFY(dialog.passesPolicy());
    QCOMPARE(watcher.boxes().size(), 1);
}

void TestChangePassword::voluntaryCancelReturnsFalseSilently()
{
    ChangePassword dialog;
    ModalWatcher watcher;
    DialogScript script(watcher);
    script.then(DialogScript::reject());
    QVERIFY(!dialog.runChange(QString()));
    QCOMPARE(watcher.titles(), QStringList{"Password Change"});
    QVERIFY(edit(dialog, "_leOldPW")->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("_lblInstructions"))->text(), POLICY);
}

void TestChangePassword::voluntaryRetriesUntilValidOrCancelled()
{
    ChangePassword dialog;
    // One watcher per run: a watcher counts a dialog shown again only once it
    // has seen it hidden, and nothing runs between two runs of the same dialog.
    Texts valid = newPassword(QStringLiteral("New#pass1"));
    valid.insert(QStringLiteral("_leOldPW"), QStringLiteral("Old#pass1"));
    {
        ModalWatcher watcher;
        DialogScript script(watcher);
        script.then(DialogScript::accept(newPassword(QStringLiteral("short"))))
            .then(DialogScript::accept(valid));
        QVERIFY(dialog.runChange(QString()));
        QCOMPARE(watcher.titles(),
                 (QStringList{"Password Change", "Invalid Password", "Password Change"}));
        QCOMPARE(watcher.boxes().at(0).text, TOO_SHORT);
        QCOMPARE(dialog.currentPassword(), QStringLiteral("Old#pass1"));
        QCOMPARE(dialog.newPassword(), QStringLiteral("New#pass1"));
    }
    // Invalid, then cancelled: false.
    ModalWatcher watcher;
    DialogScript script(watcher);
    Texts same = newPassword(QStringLiteral("Old#pass1"));
    same.insert(QStringLiteral("_leOldPW"), QStringLiteral("Old#pass1"));
    script.then(DialogScript::accept(same)).then(DialogScript::reject());
    QVERIFY(!dialog.runChange(QString()));
    QCOMPARE(watcher.titles(),
             (QStringList{"Password Change", "Invalid Password", "Password Change"}));
    QCOMPARE(watcher.boxes().at(0).text, SAME);
}

void TestChangePassword::forcedCancelWithEmptyFields()
{
    ChangePassword dialog;
    ModalWatcher watcher;
    DialogScript script(watcher);
    script.then(DialogScript::reject()).then(DialogScript::accept(newPassword("Fresh#pw9")));
    QVERIFY(dialog.runChange(QStringLiteral("Login#pw1")));
    QCOMPARE(watcher.titles(),
             (QStringList{"Password Change", "Required", "Invalid Password", "Password Change"}));
    QCOMPARE(watcher.boxes().at(0).text, QStringLiteral("A password change is required."));
    QCOMPARE(watcher.boxes().at(1).text, TOO_SHORT);
    QCOMPARE(dialog.currentPassword(), QStringLiteral("Login#pw1"));
    QCOMPARE(dialog.newPassword(), QStringLiteral("Fresh#pw9"));
    QVERIFY(!edit(dialog, "_leOldPW")->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("_lblInstructions"))->text(),
             POLICY + QStringLiteral("\r\n\r\nPassword change is required."));
}

void TestChangePassword::forcedCancelWithValidFieldsFromEarlierUse()
{
    ChangePassword dialog;
    {
        ModalWatcher watcher;
        DialogScript script(watcher);
        script.then(DialogScript::accept(newPassword("Fresh#pw9")));
        QVERIFY(dialog.runChange(QStringLiteral("Login#pw1")));
    }
    // The service asks again; the fields keep the earlier new password.
    ModalWatcher watcher;
    DialogScript script(watcher);
    script.then(DialogScript::reject());
    QVERIFY(dialog.runChange(QStringLiteral("Login#pw1")));
    QCOMPARE(watcher.titles(), (QStringList{"Password Change", "Required"}));
    QCOMPARE(dialog.newPassword(), QStringLiteral("Fresh#pw9"));
}

void TestChangePassword::forcedChangeKeepsCurrentPasswordLongerThanField()
{
    // The login accepts longer passwords than the field holds.
    const QString current = QStringLiteral("Login#pw1") + QString(200, QLatin1Char('x'));
    ChangePassword dialog;
    ModalWatcher watcher;
    DialogScript script(watcher);
    // Differs from the current password, though not from the field's share of it.
    script.then(DialogScript::accept(newPassword(current.left(128))))
        .then(DialogScript::accept(newPassword(QStringLiteral("Other#pw2"))));
    QVERIFY(dialog.runChange(current));
    QCOMPARE(watcher.titles(), QStringList{"Password Change"});
    QCOMPARE(dialog.currentPassword(), current);
}

QTEST_MAIN(TestChangePassword)
#include "tst_changepassword.moc"
