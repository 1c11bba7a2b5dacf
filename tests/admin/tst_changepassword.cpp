/*
 * Tests the ChangePassword dialog at two levels: its static rule functions on plain strings, and
 * the dialog itself through its fields and buttons, found by object name. In the tests that open
 * the dialog, prepare() comes first and chooses the case. An empty string makes a voluntary
 * change, where the user types the current password; a password makes a forced one, where that
 * field is disabled and the cancel button reads Log Out. How the dialog ended is read from its
 * finished signal.
 */
#include "ChangePassword.h"
#include "ModalWatcher.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using kv::ChangePassword;
using kv::test::ModalWatcher;

namespace {

// The expected texts are compared whole, so each has to match the dialog's wording to the
// character, the CR LF line breaks included.
const QString POLICY =
    QStringLiteral("Password must be at least 8 characters long and\r\n"
                   "contain a mix of lowercase and uppercase characters.\r\n"
                   "It must contain at least one number and one special character.");
const QString TOO_SHORT = QStringLiteral("Password must be at least 8 characters long.");
const QString SAME = QStringLiteral("New password cannot be the same as the old password.");
const QString MISMATCH = QStringLiteral("New passwords do not match.");
const QString NO_SPECIAL = QStringLiteral("Password requires at least one special character.");
const QString NO_MIX =
    QStringLiteral("Password needs at least one digit, one uppercase and one lowercase letter.");
const QString NOT_LATIN1 =
    QStringLiteral("Password may only contain Latin letters, digits and symbols.");

} // namespace

// Qt Test runs the private slots as tests, once for each row added by the slot of the same name
// with _data. Helpers such as edit() therefore stay outside that section.
class TestChangePassword : public QObject
{
    Q_OBJECT

private slots:
    void policy_data();
    void policy();
    void acceptTakesOnlyAPassingPassword();
    void checklistTicksAsRulesAreMet_data();
    void checklistTicksAsRulesAreMet();
    void cancelLeavesWithoutBoxes_data();
    void cancelLeavesWithoutBoxes();
    void forcedChangeStartsInNewField();
    void forcedChangeKeepsCurrentPasswordLongerThanField();

private:
    // Gives null when no line edit has that object name, so a field renamed in the dialog has to
    // be renamed in these tests too.
    QLineEdit *edit(ChangePassword &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }
    // Fills both fields alike, so the match rule is met and a test turns on the other rules.
    void setNewPassword(ChangePassword &dialog, const QString &password)
    {
        edit(dialog, "_leNewPW")->setText(password);
        edit(dialog, "_leConfirmPW")->setText(password);
    }
};

// The rows also fix which violation is reported when several apply: length first, sameness before
// the confirmation, the special character before the mix rule, and the mix rule before the Latin-1
// rule. For example, abcdefg1 lacks both a special character and a capital, and the missing
// special character is what gets reported.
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
    // The literal is split because a hex escape takes in all hex digits that follow it; joined,
    // 1234 would become part of the last escape. Four accented letters and four digits make 8
    // characters, just enough for the length rule.
    const QString accented = QString::fromUtf8("\xc3\x89\xc3\xa9\xc3\xa0\xc3\xa8"
                                               "1234");
    QTest::newRow("accented letters only: special, but no ASCII letters")
        << accented << old << accented << NO_MIX;
    // Split for the same reason, as A is a hex digit too.
    const QString accentedMix = QString::fromUtf8("\xc3\xa9"
                                                  "Abcdef1");
    QTest::newRow("accented letter is the special character")
        << accentedMix << old << accentedMix << QString();
    // Past the length rule, which is what these two rows are about.
    QTest::newRow("astral character counts twice: 7 code points are long enough")
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xyz") << old
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xyz") << NOT_LATIN1;
    // 3 + 2 + 2 = 7 UTF-16 units, one too few. The row above has 3 + 2 + 3 = 8, so it gets past
    // the length rule and is refused by the Latin-1 rule instead.
    QTest::newRow("astral character counts twice: 6 code points fail")
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xy") << old
        << QStringLiteral("Ab1") + emoji + QStringLiteral("xy") << TOO_SHORT;
    const QString latin1Accents = QString::fromUtf8("Caf\u00e9-\u00c4\u00df\u00f8"
                                                    "9x");
    QTest::newRow("Latin-1 accented letters") << latin1Accents << old << latin1Accents << QString();
    // U+20AC lies above U+00FF, where Latin-1 ends. The sign does count as the special character,
    // so the Latin-1 rule is the only one broken.
    const QString euro = QString::fromUtf8("Secret\u20ac1");
    QTest::newRow("euro sign is outside Latin-1") << euro << old << euro << NOT_LATIN1;
    const QString cyrillic = QString::fromUtf8("\u041f\u0430\u0440\u043e\u043b\u044c2024aA");
    QTest::newRow("Cyrillic letters") << cyrillic << old << cyrillic << NOT_LATIN1;
    // The Cyrillic capital does not count as an uppercase letter. The row above adds an ASCII A,
    // which meets the mix rule and so brings out the Latin-1 violation.
    const QString cyrillicOnly = QString::fromUtf8("\u041f\u0430\u0440\u043e\u043b\u044c2024a");
    QTest::newRow("Cyrillic without an ASCII capital: the mix rule comes first")
        << cyrillicOnly << old << cyrillicOnly << NO_MIX;
}

// Runs both static functions on the same input, so a rule changed in one but not in the other
// fails on the rows that exercise it.
void TestChangePassword::policy()
{
    QFETCH(QString, password);
    QFETCH(QString, current);
    QFETCH(QString, confirmation);
    QFETCH(QString, violation);
    QCOMPARE(ChangePassword::policyViolation(password, current, confirmation), violation);
    // The checklist is all ticked exactly when the policy passes.
    const QList<ChangePassword::Check> checks =
        ChangePassword::checklist(password, current, confirmation);
    const bool allMet = std::all_of(checks.cbegin(), checks.cend(),
                                    [](const ChangePassword::Check &c) { return c.met; });
    QCOMPARE(allMet, violation.isEmpty());
}

void TestChangePassword::acceptTakesOnlyAPassingPassword()
{
    ChangePassword dialog;
    dialog.prepare(QString());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QCOMPARE(dialog.focusWidget(), edit(dialog, "_leOldPW"));
    edit(dialog, "_leOldPW")->setText(QStringLiteral("Old#pass1"));
    // A caller's accept() cannot get past the rules that keep OK disabled.
    for (const QString &refused :
         {QStringLiteral("short"), QStringLiteral("Old#pass1"), QStringLiteral("NoSpecial1")}) {
        // Refused in turn for its length, for being the current password, and for having no
        // special character.
        setNewPassword(dialog, refused);
        dialog.accept();
        QVERIFY2(dialog.isVisible(), qPrintable(refused));
    }
    // Now the new password is fine in itself and only the confirmation differs.
    edit(dialog, "_leConfirmPW")->setText(QStringLiteral("Other#pass1"));
    edit(dialog, "_leNewPW")->setText(QStringLiteral("New#pass1"));
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(finished.isEmpty());
    QCOMPARE(ModalWatcher::openBoxes(), 0);

    setNewPassword(dialog, QStringLiteral("New#pass1"));
    dialog.accept();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.currentPassword(), QStringLiteral("Old#pass1"));
    QCOMPARE(dialog.newPassword(), QStringLiteral("New#pass1"));
}

// The column "unmet" holds the texts of the labels that should show a cross, in the order
// findChildren() returns them, since the lists are compared in order. The current password is
// Old#pass1 for all rows.
void TestChangePassword::checklistTicksAsRulesAreMet_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QStringList>("unmet");

    // Seven of the eight labels. An empty password meets the eighth, on Latin characters, but
    // counts neither as different from the current one nor as matching its equally empty
    // confirmation.
    const QStringList everything{"At least 8 characters",   "A lowercase letter",
                                 "An uppercase letter",     "A digit",
                                 "A special character",     "Different from the current password",
                                 "Both new passwords match"};
    QTest::newRow("empty") << QString() << QString() << everything;
    QTest::newRow("lowercase only, no confirmation")
        << QStringLiteral("abc") << QString()
        << QStringList{"At least 8 characters", "An uppercase letter", "A digit",
                       "A special character", "Both new passwords match"};
    QTest::newRow("the current password")
        << QStringLiteral("Old#pass1") << QStringLiteral("Old#pass1")
        << QStringList{"Different from the current password"};
    QTest::newRow("euro sign") << QString::fromUtf8("Secret\u20ac1")
                               << QString::fromUtf8("Secret\u20ac1")
                               << QStringList{"Only Latin letters, digits and symbols"};
    QTest::newRow("all met") << QStringLiteral("New#pass1") << QStringLiteral("New#pass1")
                             << QStringList{};
}

void TestChangePassword::checklistTicksAsRulesAreMet()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QStringList, unmet);
    ChangePassword dialog;
    edit(dialog, "_leOldPW")->setText(QStringLiteral("Old#pass1"));
    edit(dialog, "_leNewPW")->setText(password);
    edit(dialog, "_leConfirmPW")->setText(confirmation);

    QStringList shownUnmet;
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>(QRegularExpression("^_lblCheck"));
    // Without this count, a label whose object name lost the prefix would drop out of the
    // comparison unnoticed.
    QCOMPARE(labels.size(), 8);
    for (const QLabel *label : labels) {
        const bool met = label->property("met").toBool();
        QVERIFY(
            label->text().startsWith(met ? QStringLiteral("\u2713 ") : QStringLiteral("\u2717 ")));
        // mid(2) drops the mark and the space after it, one UTF-16 unit each.
        if (!met)
            shownUnmet.append(label->text().mid(2));
    }
    QCOMPARE(shownUnmet, unmet);
    // Neither prepare() nor open() has run, so the labels and OK have to follow the changes of
    // text alone.
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("pbOK"))->isEnabled(), unmet.isEmpty());
}

void TestChangePassword::cancelLeavesWithoutBoxes_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<QString>("instructions");
    const QString forced = POLICY + QStringLiteral("\r\n\r\nPassword change is required.");
    QTest::newRow("voluntary, a password that fails")
        << QString() << QStringLiteral("short") << QStringLiteral("&Cancel") << POLICY;
    QTest::newRow("forced, empty fields")
        << QStringLiteral("Login#pw1") << QString() << QStringLiteral("&Log Out") << forced;
    QTest::newRow("forced, a valid new password from an earlier use")
        << QStringLiteral("Login#pw1") << QStringLiteral("Fresh#pw9") << QStringLiteral("&Log Out")
        << forced;
}

void TestChangePassword::cancelLeavesWithoutBoxes()
{
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, cancelText);
    QFETCH(QString, instructions);
    ChangePassword dialog;
    // Set before prepare(), to stand for text left over from an earlier use of the same dialog.
    setNewPassword(dialog, typed);
    dialog.prepare(current);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("pbCancel"));
    QCOMPARE(cancel->text(), cancelText);
    cancel->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QCOMPARE(ModalWatcher::openBoxes(), 0);
    // In a forced change the current password is already known, so its field is disabled.
    QCOMPARE(edit(dialog, "_leOldPW")->isEnabled(), current.isEmpty());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("_lblInstructions"))->text(), instructions);
}

void TestChangePassword::forcedChangeStartsInNewField()
{
    ChangePassword dialog;
    dialog.prepare(QStringLiteral("Login#pw1"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QCOMPARE(dialog.focusWidget(), edit(dialog, "_leNewPW"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("pbOK"));
    QVERIFY(!ok->isEnabled());
    setNewPassword(dialog, QStringLiteral("Fresh#pw9"));
    // click() does nothing on a disabled button, so the finished signal also proves that the new
    // texts enabled OK.
    ok->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.newPassword(), QStringLiteral("Fresh#pw9"));
}

void TestChangePassword::forcedChangeKeepsCurrentPasswordLongerThanField()
{
    // The login accepts longer passwords than the field holds.
    const QString current = QStringLiteral("Login#pw1") + QString(200, QLatin1Char('x'));
    ChangePassword dialog;
    dialog.prepare(current);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    // Differs from the current password, though not from the field's share of it.
    setNewPassword(dialog, current.left(128));
    // The current password has 9 + 200 = 209 characters and the new one is its first 128. Compared
    // with a copy cut to 128, the two would be equal and accept() would be refused, so the dialog
    // has to keep the whole string given to prepare().
    dialog.accept();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog.currentPassword(), current);
}

// The test class is defined in a .cpp file, so moc's output has to be included after it for the
// class to link.
QTEST_MAIN(TestChangePassword)
#include "tst_changepassword.moc"
