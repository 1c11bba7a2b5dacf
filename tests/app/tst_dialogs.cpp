/*
 * Tests the login dialog, the reconnect countdown, the team selection and the user level dialog on
 * their own, with no main window and no service. Each test builds its own widget, drives it
 * through setters, keys and clicks, and reads back texts, visibility, signals and results, so the
 * tests share no state and can run in any order. Inner widgets are reached by object name or
 * through the login form, which makes those names part of what the tests depend on.
 */
#include "ClusterSelectionDialog.h"
#include "ClusterUserSecurity.h"
#include "LoginDialog.h"
#include "LoginForm.h"
#include "ReconnectCountdown.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace kv;
using kv::test::loginForm;

// Slots ending in _data supply the rows for the slot with the same name before the suffix; Qt Test
// runs that slot once for each row.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void loginStartsUncheckedAndEmpty();
    void loginReturnsFieldsAsTyped();
    void loginButtonsAcceptAndReject();
    void loginOkNeedsUserAndPassword_data();
    void loginOkNeedsUserAndPassword();
    void loginShownAgainSelectsPassword();
    void loginFitsItsContent();
    void loginNamesServiceAndExplainsFields();
    void loginLabelsHaveKeys();
    void loginServiceRowsOnlyWithProfiles();
    void countdownFollowsInjectedClock();
    void selectionJoinMode();
    void selectionInviteMode();
    void selectionEscapeKeepsCurrentRow();
    void selectionUtf8Names();
    void selectionEmptyList();
    void levelSubjectIsWhole_data();
    void levelSubjectIsWhole();
};

namespace {

// The ids 7 and 9 differ from the row numbers 0 and 1, so code that mixes up a row and an id fails
// the tests.
ClusterVector_t twoTeams()
{
    return {{7, "Red"}, {9, "Blue"}};
}

// Searches all levels below the parent for a widget with both this type and this name. The
// assertion stops on a miss, so callers use the result without a null check.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}

// Each visible part of the dialog gets the room it asks for, within the
// dialog: nothing is cut or squeezed. A scrolling part asks for its least
// room only.
bool showsWholeContent(QWidget *dialog)
{
    bool whole = true;
    for (QWidget *part : dialog->findChildren<QWidget *>()) {
        // Parts that would not show with the dialog need no room, and a part that is a window of
        // its own is not laid out inside the dialog.
        if (!part->isVisibleTo(dialog) || part->isWindow())
            continue;
        // A widget's position is relative to its parent, so it is mapped to the dialog before
        // being compared with the dialog's area.
        const QRect shown(part->mapTo(dialog, QPoint(0, 0)), part->size());
        // The larger value counts in each direction: a hint of 80x20 with a minimum of 60x24 asks
        // for 80x24.
        const QSize wanted = qobject_cast<QAbstractScrollArea *>(part)
                                 ? part->minimumSizeHint()
                                 : part->sizeHint().expandedTo(part->minimumSizeHint());
        if (!dialog->rect().contains(shown) || part->width() < wanted.width() ||
            part->height() < wanted.height()) {
            // The loop goes on after a bad part, so that one run names all of them.
            qWarning("%s %s: %dx%d at %d,%d, wants %dx%d", part->metaObject()->className(),
                     qPrintable(part->objectName()), part->width(), part->height(), shown.x(),
                     shown.y(), wanted.width(), wanted.height());
            whole = false;
        }
    }
    return whole;
}

} // namespace

void TestDialogs::loginStartsUncheckedAndEmpty()
{
    LoginDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(!dialog.shouldOpenServer());
    // With no interface added there is no current entry, hence -1. The first one added becomes
    // current, and the index is then 0.
    QCOMPARE(dialog.interfaceIndex(), -1);
    QCOMPARE(loginForm(dialog)._lePassword->echoMode(), QLineEdit::Password);
    dialog.addInterface(QStringLiteral("eth0 [10.0.0.1]"));
    dialog.addInterface(QStringLiteral("eth1 [10.0.0.2]"));
    QCOMPARE(dialog.interfaceIndex(), 0);
    QCOMPARE(loginForm(dialog)._cmbIfaces->itemText(1), QStringLiteral("eth1 [10.0.0.2]"));
}

void TestDialogs::loginReturnsFieldsAsTyped()
{
    LoginDialog dialog(nullptr);
    // The outer spaces and the capitals must come back unchanged: the dialog hands over what was
    // typed and leaves any trimming to its caller.
    loginForm(dialog)._leUsername->setText(QStringLiteral(" Ada@Example.org "));
    loginForm(dialog)._lePassword->setText(QStringLiteral("p w"));
    loginForm(dialog)._chkQ7->setChecked(true);
    QCOMPARE(dialog.username(), QStringLiteral(" Ada@Example.org "));
    QCOMPARE(dialog.password(), QStringLiteral("p w"));
    QVERIFY(dialog.shouldOpenServer());
}

// Follows one dialog through its states: accepted but still up, connecting, back to the form,
// closed after connecting, and finally rejected.
void TestDialogs::loginButtonsAcceptAndReject()
{
    LoginDialog dialog(nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Both fields need content, or the OK button stays disabled and the click does nothing.
    loginForm(dialog)._leUsername->setText(QStringLiteral("ada@example.org"));
    loginForm(dialog)._lePassword->setText(QStringLiteral("Demo-pass1"));
    dialog.show();
    QTest::mouseClick(loginForm(dialog).okButton, Qt::LeftButton);
    QCOMPARE(accepted.size(), 1);
    // Up until the window shows the connection's progress.
    QVERIFY(dialog.isVisible());
    dialog.showConnecting(QStringLiteral("relay.example.org"));
    QCOMPARE(dialog.message(), QStringLiteral("Connecting to relay.example.org…"));
    QVERIFY(child<QProgressBar>(&dialog, "_progressConnecting")->isVisible());
    QVERIFY(!loginForm(dialog).okButton->isEnabled());
    // While connecting, Cancel and Escape go back to the form.
    QSignalSpy cancelled(&dialog, &LoginDialog::connectCancelled);
    // The same key means two things. While connecting it emits connectCancelled and the dialog
    // stays; on the plain form it rejects the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(rejected.isEmpty());
    // The cancel signal alone does not bring the form back in this test; the test calls showForm
    // itself, as the dialog's owner.
    dialog.showForm(QStringLiteral("Stopped."));
    QVERIFY(!child<QProgressBar>(&dialog, "_progressConnecting")->isVisible());
    QVERIFY(loginForm(dialog).okButton->isEnabled());
    QCOMPARE(dialog.message(), QStringLiteral("Stopped."));
    dialog.finishConnecting();
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // A total of one shows that neither the Escape while connecting nor finishConnecting counted
    // as a rejection.
    QCOMPARE(rejected.size(), 1);
}

// The two fields are judged differently: a user name of spaces counts as empty, while a single
// space is a valid password.
void TestDialogs::loginOkNeedsUserAndPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("no password") << QStringLiteral("ada") << QString() << false;
    QTest::newRow("no user") << QString() << QStringLiteral("pw") << false;
    QTest::newRow("user only spaces") << QStringLiteral("  ") << QStringLiteral("pw") << false;
    QTest::newRow("password of one space") << QStringLiteral("ada") << QStringLiteral(" ") << true;
}

void TestDialogs::loginOkNeedsUserAndPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    LoginDialog dialog(nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    // Typed as key presses, so the button has to follow the edits. An empty text presses no key
    // and leaves the field as it was.
    QTest::keyClicks(loginForm(dialog)._leUsername, user);
    QTest::keyClicks(loginForm(dialog)._lePassword, password);
    QCOMPARE(loginForm(dialog).okButton->isEnabled(), enabled);
    // Neither the button nor Enter sends an incomplete form.
    QTest::mouseClick(loginForm(dialog).okButton, Qt::LeftButton);
    QTest::keyClick(loginForm(dialog)._lePassword, Qt::Key_Return);
    // Only whether the signal came is compared, not how often, because in the enabled row both the
    // click and Enter may accept the dialog.
    QCOMPARE(accepted.isEmpty(), !enabled);
}

// Compares the dialog before and after a message has come and gone, so that room left behind by
// the message is noticed.
void TestDialogs::loginFitsItsContent()
{
    LoginDialog dialog(nullptr);
    dialog.setServiceEndpoint(QStringLiteral("127.0.0.1:1"));
    dialog.show();
    // A frame taller than its size hint would mean that spare height of the dialog went into the
    // form.
    QCOMPARE(loginForm(dialog).frame->height(), loginForm(dialog).frame->sizeHint().height());
    // Taken before any message is shown, as the size to which the dialog must return.
    const QSize opened = dialog.size();
    QVERIFY(showsWholeContent(&dialog));
    dialog.showForm(QStringLiteral("The service at 127.0.0.1:1 does not answer."));
    dialog.showForm(QString());
    // No band where the message was, none under the form's fields.
    QCOMPARE(dialog.size(), opened);
    QCOMPARE(loginForm(dialog).frame->height(), loginForm(dialog).frame->sizeHint().height());
}

void TestDialogs::loginShownAgainSelectsPassword()
{
    LoginDialog dialog(nullptr);
    loginForm(dialog)._leUsername->setText(QStringLiteral("ada@example.org"));
    loginForm(dialog)._lePassword->setText(QStringLiteral("wrong"));
    QVERIFY(dialog.message().isEmpty());
    auto *line = child<QLabel>(&dialog, "_lblMessage");
    // The message is set while the dialog is still hidden and must be there once it is shown.
    dialog.setMessage(QStringLiteral("Authentication failed."));
    dialog.showAgain();
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("Authentication failed."));
    QCOMPARE(dialog.focusWidget(), loginForm(dialog)._lePassword);
    // The old password stays but is wholly selected, so typing replaces it. The user name is kept
    // for the next try.
    QCOMPARE(loginForm(dialog)._lePassword->selectedText(), QStringLiteral("wrong"));
    QCOMPARE(loginForm(dialog)._leUsername->text(), QStringLiteral("ada@example.org"));
    dialog.setMessage(QString());
    QVERIFY(!line->isVisible());
}

// indexOf gives -1 for a widget outside the layout, so the comparison of places also fails if the
// service line is not in the form's layout at all.
void TestDialogs::loginNamesServiceAndExplainsFields()
{
    LoginDialog dialog(nullptr);
    dialog.setServiceEndpoint(QStringLiteral("relay.example:13000"));
    auto *service = child<QLabel>(&dialog, "_lblService");
    QCOMPARE(service->text(), QStringLiteral("Service: relay.example:13000"));
    // Under the form, above the buttons.
    QVERIFY(loginForm(dialog).verticalLayout->indexOf(service) >
            loginForm(dialog).verticalLayout->indexOf(loginForm(dialog).frame));
    // The casts give the list a single element type, since a combo box and a check box are
    // different classes. The length limit rules out a tooltip that is just a word or two.
    for (QWidget *field : {static_cast<QWidget *>(loginForm(dialog)._cmbIfaces),
                           static_cast<QWidget *>(loginForm(dialog)._chkQ7)})
        QVERIFY2(field->toolTip().size() > 20, qPrintable(field->objectName()));
}

// Every label names its field's key; the buttons have theirs.
void TestDialogs::loginLabelsHaveKeys()
{
    LoginDialog dialog(nullptr);
    for (QLabel *label : {loginForm(dialog).label, loginForm(dialog).label_2,
                          loginForm(dialog).label_3, loginForm(dialog).label_4,
                          loginForm(dialog)._lblProfile, loginForm(dialog)._lblAddress}) {
        // Matches an ampersand followed by some other character, as in &OK. One at the very end of
        // the text gives no key and does not match.
        QVERIFY2(label->text().contains(QRegularExpression(QStringLiteral("&[^&]"))),
                 qPrintable(label->text()));
        // A label's key works only through its buddy, the widget that receives the focus.
        QVERIFY2(label->buddy(), qPrintable(label->objectName()));
    }
    QCOMPARE(loginForm(dialog).label->buddy(), loginForm(dialog)._leUsername);
    QCOMPARE(loginForm(dialog).label_2->buddy(), loginForm(dialog)._lePassword);
    QCOMPARE(loginForm(dialog).okButton->text(), QStringLiteral("&OK"));
    QCOMPARE(loginForm(dialog).cancelButton->text(), QStringLiteral("&Cancel"));
    for (QCheckBox *box : {loginForm(dialog)._chkRememberPassword, loginForm(dialog)._chkAutoLogin,
                           loginForm(dialog)._chkAutostart})
        QVERIFY2(box->text().contains(QLatin1Char('&')), qPrintable(box->objectName()));
    // Alt+U goes to the user name.
    dialog.show();
    // Shortcuts reach only an active window, so the key press must wait for the activation.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The focus is first put on the password, so that the shortcut really has to move it.
    loginForm(dialog)._lePassword->setFocus();
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(dialog.focusWidget(), loginForm(dialog)._leUsername);
}

// Without profiles the form is the one-service form with the line under it;
// with them, the service rows take that line's place.
void TestDialogs::loginServiceRowsOnlyWithProfiles()
{
    LoginDialog dialog(nullptr);
    dialog.setServiceEndpoint(QStringLiteral("relay.example:13000"));
    auto *service = child<QLabel>(&dialog, "_lblService");
    // The dialog is never shown in this test, so the checks ask whether a part would be visible
    // with it.
    QVERIFY(!loginForm(dialog)._leAddress->isVisibleTo(&dialog));
    QVERIFY(service->isVisibleTo(&dialog));
    QCOMPARE(dialog.serviceEndpoint(), QStringLiteral("relay.example:13000"));
    QVERIFY(!loginForm(dialog)._chkRememberPassword->isVisibleTo(&dialog));

    // The last argument names the profile to choose. Blue is the second entry, so merely taking
    // the first row would fail.
    dialog.setProfiles({{QStringLiteral("Red"), QStringLiteral("red.example"), 13000},
                        {QStringLiteral("Blue"), QStringLiteral("::1"), 14000}},
                       QStringLiteral("Blue"));
    QVERIFY(loginForm(dialog)._leAddress->isVisibleTo(&dialog));
    QVERIFY(!service->isVisibleTo(&dialog));
    QCOMPARE(loginForm(dialog)._cmbProfile->currentText(), QStringLiteral("Blue"));
    // An IPv6 address is put in brackets to keep its own colons apart from the one before the
    // port: ::1 with port 14000 becomes [::1]:14000.
    QCOMPARE(loginForm(dialog)._leAddress->text(), QStringLiteral("[::1]:14000"));
    QCOMPARE(dialog.serviceEndpoint(), QStringLiteral("[::1]:14000"));
    // A profile without a name is named by its address.
    loginForm(dialog)._cmbProfile->setEditText(QString());
    QCOMPARE(dialog.chosenProfile()->name, QStringLiteral("[::1]:14000"));
}

// Steps the time by hand and calls refresh itself, so the result does not depend on how fast the
// test runs.
void TestDialogs::countdownFollowsInjectedClock()
{
    qint64 now = 1000;
    ReconnectCountdown countdown;
    // The lambda holds now by reference, so a later change of the variable moves the countdown's
    // clock.
    countdown.setClock([&now] { return now; });
    QSignalSpy changed(&countdown, &ReconnectCountdown::textChanged);
    QSignalSpy retry(&countdown, &ReconnectCountdown::retryRequested);
    countdown.start(4500, 3, false);
    QVERIFY(countdown.isVisibleTo(nullptr) || !countdown.isHidden());
    // The remaining time is rounded up to whole seconds, so 4500 ms reads as 5 s.
    QCOMPARE(countdown.text(), QStringLiteral("Reconnecting in 5 s"));
    QCOMPARE(child<QLabel>(&countdown, "_lblCountdown")->text(), countdown.text());
    QCOMPARE(child<QLabel>(&countdown, "_lblCountdown")->toolTip(), QStringLiteral("Attempt 3"));
    now += 3600;
    countdown.refresh();
    // The clock is now at 4600 and the end at 1000 + 4500 = 5500, which leaves 900 ms, shown as 1
    // s.
    QCOMPARE(countdown.text(), QStringLiteral("Reconnecting in 1 s"));
    now += 900;
    countdown.refresh();
    // At 5500 nothing is left, so the text changes to the attempt itself instead of showing 0 s.
    QCOMPARE(countdown.text(), QStringLiteral("Reconnecting..."));
    // One change each for the start, for 1 s and for the attempt.
    QCOMPARE(changed.size(), 3);
    countdown.refresh();
    QCOMPARE(changed.size(), 3); // unchanged text, no signal

    // Starting again replaces the earlier run. The last argument selects the wording for a full
    // team, and an exact 2000 ms stays at 2 s.
    countdown.start(2000, 4, true);
    QCOMPARE(countdown.text(), QStringLiteral("Team full, retrying in 2 s"));
    auto *button = child<QToolButton>(&countdown, "_tbRetryNow");
    QCOMPARE(button->text(), QStringLiteral("Retry now"));
    QCOMPARE(button->toolTip(), QStringLiteral("Attempt 4"));
    button->click();
    QCOMPARE(retry.size(), 1);
    countdown.stop();
    QVERIFY(countdown.isHidden());
}

// In this mode the dialog offers only the accept button: no cancel, no unassign and no close
// button in the title bar.
void TestDialogs::selectionJoinMode()
{
    ClusterSelectionDialog dialog(twoTeams(), nullptr, ClusterSelectionDialog::JoinMode);
    dialog.show();
    QVERIFY(showsWholeContent(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Team"));
    QVERIFY(child<QPushButton>(&dialog, "pbAccept")->isVisible());
    QVERIFY(child<QPushButton>(&dialog, "pbAccept")->isDefault());
    QVERIFY(!child<QPushButton>(&dialog, "pbCancel")->isVisible());
    QVERIFY(!child<QPushButton>(&dialog, "pbUnassign")->isVisible());
    QVERIFY(!child<QLabel>(&dialog, "_lblInfo")->isVisible());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    auto *list = child<QListWidget>(&dialog, "lstClusters");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Red"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Blue"));
    // The first row is current without any click, so accepting at once gives the first team, id 7.
    QCOMPARE(dialog.selectedId(), 7);
    list->setCurrentRow(1);
    QCOMPARE(dialog.selectedId(), 9);
    QCOMPARE(dialog.selectedName(), QStringLiteral("Blue"));
}

void TestDialogs::selectionInviteMode()
{
    ClusterSelectionDialog dialog(twoTeams(), nullptr, ClusterSelectionDialog::InviteMode);
    // Setting a text makes the info line appear; the join test sets none and finds it hidden.
    dialog.setInfo(QStringLiteral("info"));
    dialog.show();
    auto *cancel = child<QPushButton>(&dialog, "pbCancel");
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->text(), QStringLiteral("&Reject"));
    QVERIFY(!child<QPushButton>(&dialog, "pbUnassign")->isVisible());
    QVERIFY(child<QLabel>(&dialog, "_lblInfo")->isVisible());
    QCOMPARE(child<QLabel>(&dialog, "_lblInfo")->text(), QStringLiteral("info"));
    // The button has its own wording here but still ends the dialog with the ordinary Rejected
    // result.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// A rejected dialog still reports the row that was current, so a caller has to look at the result
// and not just at the id.
void TestDialogs::selectionEscapeKeepsCurrentRow()
{
    ClusterSelectionDialog dialog(twoTeams(), nullptr, ClusterSelectionDialog::JoinMode);
    dialog.show();
    child<QListWidget>(&dialog, "lstClusters")->setCurrentRow(1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.selectedId(), 9);
}

void TestDialogs::selectionUtf8Names()
{
    // The name goes in as a narrow string and must be decoded as UTF-8. Read as Latin-1, the first
    // letter would turn into two characters.
    ClusterSelectionDialog dialog({{3, "Équipe Nord"}}, nullptr, ClusterSelectionDialog::JoinMode);
    QCOMPARE(dialog.selectedName(), QStringLiteral("Équipe Nord"));
}

// With no teams there is no current row: the id is -1 and the name is empty, so callers can ask
// hasSelection first.
void TestDialogs::selectionEmptyList()
{
    ClusterSelectionDialog dialog({}, nullptr, ClusterSelectionDialog::JoinMode);
    QVERIFY(!dialog.hasSelection());
    QCOMPARE(dialog.selectedId(), -1);
    QVERIFY(dialog.selectedName().isEmpty());
}

// The lengths differ so that the subject may need a different number of lines from row to row.
void TestDialogs::levelSubjectIsWhole_data()
{
    QTest::addColumn<QString>("team");
    QTest::newRow("no team") << QString();
    QTest::newRow("a team") << QStringLiteral("Red");
    QTest::newRow("a long team name") << QStringLiteral("Northern Relay Operations Group");
}

// The subject wraps; every line of it is shown, none cut at the bottom.
void TestDialogs::levelSubjectIsWhole()
{
    QFETCH(QString, team);
    ClusterUserSecurity dialog(nullptr);
    dialog.setSubject(QStringLiteral("tom@example.org"), team);
    dialog.show();
    // The heights mean something only after the dialog has been laid out and shown at its real
    // width.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *subject = child<QLabel>(&dialog, "lblSubject");
    // heightForWidth gives the height the wrapped text needs at the label's present width. If it
    // needs 45 and the label has 30, the check fails and prints 30 < 45.
    QVERIFY2(subject->height() >= subject->heightForWidth(subject->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(subject->height())
                            .arg(subject->heightForWidth(subject->width()))));
    // bottom is the last row of pixels inside the label. A label at y 10 with height 30 ends at
    // 39, so a box that starts at 40 passes.
    QVERIFY(subject->geometry().bottom() < child<QComboBox>(&dialog, "cmbLevels")->y());
}

// Supplies main and runs the slots above. The moc file is included here because the test class has
// no header of its own.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
