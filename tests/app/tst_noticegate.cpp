/*
 * Drives a NoticeGate through real message boxes over a real window and checks how it lets notices
 * through: one box at a time, repeats of a text counted, other texts held until the open box is
 * answered. Each test gets a new window and gate from init(), sends notices with show(), finds the
 * box among the application's top-level widgets and answers it by a click or a key. Since show()
 * returns at once, the tests wait for whatever follows later through the event loop, and read the
 * gate's own counts directly.
 */
#include "DebugCapture.h"
#include "ModalWatcher.h"
#include "NoticeGate.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace kv;
using namespace kv::test;

namespace {

const QString KIND = QStringLiteral("notAllowed");
const QString OTHER_KIND = QStringLiteral("message");

// The message boxes shown now, oldest first.
QList<QMessageBox *> shownBoxes()
{
    // A box with a parent is still a window of its own, so it is found among the top-level
    // widgets. Hidden ones are left out because an answered box may exist for a while before it is
    // deleted.
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// Null for no box as well as for two or more. A QVERIFY on the result therefore also proves that
// no second box is open.
QMessageBox *onlyBox()
{
    const QList<QMessageBox *> boxes = shownBoxes();
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

void press(QMessageBox *box, QMessageBox::StandardButton button)
{
    // The click is handled before click() returns, so the tests compare the answers right after a
    // press. Pass only a button that was given to show(), as button() returns null for others.
    box->button(button)->click();
}

} // namespace

class TestNoticeGate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boxOpensWithoutWaiting();
    void repeatsCountedInTheOpenBox();
    void differentTextsAllShown();
    void kindsTakeTurnsInOrder();
    void openBoxAnswersTheKeyboard_data();
    void openBoxAnswersTheKeyboard();
    void waitingTextsAreBounded();
    void floodOfQueuedNoticesShowsOneBox();

private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NoticeGate> gate;
};

void TestNoticeGate::init()
{
    window = std::make_unique<QWidget>();
    window->show();
    gate = std::make_unique<NoticeGate>(window.get());
}

void TestNoticeGate::cleanup()
{
    // The gate was built on a bare pointer to the window, so it goes first.
    gate.reset();
    window.reset();
    // A box still visible here would be taken by the next test for its own.
    QVERIFY(QTest::qWaitFor([] { return shownBoxes().isEmpty(); }));
}

void TestNoticeGate::boxOpensWithoutWaiting()
{
    // NoButton means not answered yet. Finding it unchanged after show() proves that the call did
    // not wait for the user.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    gate->show(KIND, QMessageBox::Question, QStringLiteral("Team Invitations"),
               QStringLiteral("Review them?"), QMessageBox::Yes | QMessageBox::No,
               [&answer](QMessageBox::StandardButton button) { answer = button; });
    // Back at once, the box open over the window.
    QMessageBox *box = onlyBox();
    QVERIFY(box);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->parentWidget(), window.get());
    QVERIFY(gate->isOpen(KIND));
    QCOMPARE(answer, QMessageBox::NoButton);
    // The signal comes within the click, with the kind as its first argument, so the spy is read
    // without a wait.
    QSignalSpy closed(gate.get(), &NoticeGate::closed);
    press(box, QMessageBox::No);
    QCOMPARE(answer, QMessageBox::No);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), KIND);
    QVERIFY(!gate->isOpen(KIND));
}

void TestNoticeGate::repeatsCountedInTheOpenBox()
{
    DebugCapture debug;
    int answers = 0;
    const auto answer = [&answers](QMessageBox::StandardButton) { ++answers; };
    // Of 13 equal notices the first opens the box and the other 12 are counted in it, so nothing
    // is left waiting.
    for (int i = 0; i < 13; ++i)
        gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                   QStringLiteral("Request rejected."), QMessageBox::Ok, answer);
    QMessageBox *box = onlyBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Request rejected."));
    QCOMPARE(gate->repeats(KIND), 12);
    QCOMPARE(gate->waiting(KIND), 0);
    // The count shows once the burst has been handled.
    QVERIFY(
        QTest::qWaitFor([box] { return box->informativeText() == QLatin1String("(12 more)"); }));
    press(box, QMessageBox::Ok);
    // Every notice brought the callback, but one box gives one answer.
    QCOMPARE(answers, 1);
    QVERIFY(debug.contains(QStringLiteral("Notice \"notAllowed\": 12 more while it was open")));
    QVERIFY(!gate->isOpen(KIND));
    QVERIFY(shownBoxes().size() <= 1); // the closed box is on its way out
}

// Two different FAILED answers close together: both texts are shown, the
// second once the first is answered, and each gets its own answer.
void TestNoticeGate::differentTextsAllShown()
{
    QStringList answered;
    gate->show(KIND, QMessageBox::Critical, QStringLiteral("Failed"), QStringLiteral("first"),
               QMessageBox::Ok, [&](QMessageBox::StandardButton) { answered << "first"; });
    gate->show(KIND, QMessageBox::Critical, QStringLiteral("Failed"), QStringLiteral("second"),
               QMessageBox::Ok, [&](QMessageBox::StandardButton) { answered << "second"; });
    // A repeat of a text that still waits joins that notice: waiting() stays at 1, and the repeat
    // shows as "(1 more)" once the text has its box. It brings no callback, and the one given
    // before is kept.
    gate->show(KIND, QMessageBox::Critical, QStringLiteral("Failed"), QStringLiteral("second"));
    QMessageBox *first = onlyBox();
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("first"));
    QCOMPARE(gate->waiting(KIND), 1);
    press(first, QMessageBox::Ok);
    QVERIFY(QTest::qWaitFor([] { return onlyBox() && onlyBox()->text() == "second"; }));
    QMessageBox *second = onlyBox();
    QCOMPARE(second->icon(), QMessageBox::Critical);
    QCOMPARE(gate->repeats(KIND), 1);
    QVERIFY(QTest::qWaitFor([second] { return second->informativeText() == "(1 more)"; }));
    press(second, QMessageBox::Ok);
    QCOMPARE(answered, (QStringList{"first", "second"}));
    QVERIFY(!gate->isOpen(KIND));
}

// Notices of different kinds close together (a new account's password, then
// its invitation): one box at a time in the order they came, repeats counted.
void TestNoticeGate::kindsTakeTurnsInOrder()
{
    QSignalSpy closed(gate.get(), &NoticeGate::closed);
    gate->show(KIND, QMessageBox::Information, QStringLiteral("User Created"),
               QStringLiteral("password"));
    gate->show(OTHER_KIND, QMessageBox::Information, QStringLiteral("Success"),
               QStringLiteral("invited"));
    // Sent after the invitation, yet counted in the open box of its own kind, so three notices
    // need only two boxes.
    gate->show(KIND, QMessageBox::Information, QStringLiteral("User Created"),
               QStringLiteral("password"));
    QMessageBox *first = onlyBox();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("User Created"));
    QCOMPARE(gate->repeats(KIND), 1);
    QCOMPARE(gate->waiting(OTHER_KIND), 1);
    // A kind that only waits does not count as open.
    QVERIFY(gate->isOpen(KIND) && !gate->isOpen(OTHER_KIND));
    press(first, QMessageBox::Ok);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), KIND);
    QVERIFY(QTest::qWaitFor([] { return onlyBox() && onlyBox()->windowTitle() == "Success"; }));
    press(onlyBox(), QMessageBox::Ok);
    QVERIFY(!gate->anyOpen());
    QCOMPARE(closed.size(), 2);
}

void TestNoticeGate::openBoxAnswersTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("expected");
    const QMessageBox::StandardButtons question = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("Return, question") << int(Qt::Key_Return) << question << QMessageBox::Yes;
    QTest::newRow("Escape, question") << int(Qt::Key_Escape) << question << QMessageBox::No;
    // Row values must have exactly the column's type, so the key is cast to int and the lone Ok is
    // wrapped as StandardButtons.
    QTest::newRow("Return, notice")
        << int(Qt::Key_Return) << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok;
    QTest::newRow("Escape, notice")
        << int(Qt::Key_Escape) << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok;
}

// The key goes wherever the keyboard is: each box in turn, the one behind
// it once it is on top, answers without a click.
void TestNoticeGate::openBoxAnswersTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, expected);
    QList<QMessageBox::StandardButton> answers;
    const auto answer = [&answers](QMessageBox::StandardButton button) { answers << button; };
    gate->show(KIND, QMessageBox::Question, QStringLiteral("first"), QStringLiteral("text"),
               buttons, answer);
    gate->show(OTHER_KIND, QMessageBox::Question, QStringLiteral("second"), QStringLiteral("text"),
               buttons, answer);
    for (const char *title : {"first", "second"}) {
        // keyClick() sends the key straight to the focus widget, so the focus must first be inside
        // the box whose turn it is. Sent too early, the key would reach the wrong widget or none.
        QVERIFY(QTest::qWaitFor([title] {
            QWidget *focus = QApplication::focusWidget();
            return onlyBox() && onlyBox()->windowTitle() == QLatin1String(title) && focus &&
                   focus->window() == onlyBox();
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    }
    QCOMPARE(answers, (QList<QMessageBox::StandardButton>{expected, expected}));
    QVERIFY(!gate->anyOpen());
}

// A service that sends ever new texts fills no unbounded queue: past the
// limit, a notice is counted in the open box.
void TestNoticeGate::waitingTextsAreBounded()
{
    // The loop below starts at 0 and so sends WAITING_LIMIT + 41 texts: one opens the box,
    // WAITING_LIMIT wait and the last 40 are only counted.
    const int sent = NoticeGate::WAITING_LIMIT + 40;
    for (int i = 0; i <= sent; ++i)
        gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                   QStringLiteral("text %1").arg(i));
    QCOMPARE(gate->waiting(KIND), NoticeGate::WAITING_LIMIT);
    QCOMPARE(gate->repeats(KIND), 40);
    QCOMPARE(shownBoxes().size(), 1);
    int shown = 0;
    // One pass more than the boxes expected, so a box too many shows up in the count, while a gate
    // that stays open cannot loop forever.
    for (int i = 0; i <= NoticeGate::WAITING_LIMIT + 1 && gate->isOpen(KIND); ++i) {
        QMessageBox *box = nullptr;
        QVERIFY(QTest::qWaitFor([&box] { return (box = onlyBox()) != nullptr; }));
        QCOMPARE(box->text(), QStringLiteral("text %1").arg(shown));
        press(box, QMessageBox::Ok);
        ++shown;
    }
    QCOMPARE(shown, NoticeGate::WAITING_LIMIT + 1);
    QVERIFY(!gate->isOpen(KIND));
}

// The shape of a service that floods one notice: every signal is already
// queued when the first box opens.
void TestNoticeGate::floodOfQueuedNoticesShowsOneBox()
{
    ModalWatcher modals;
    DebugCapture debug;
    const int flood = 8000;
    int delivered = 0;
    int mostOpen = 0;
    for (int i = 0; i < flood; ++i) {
        // The calls are only posted here. They run when the wait below spins the event loop.
        QMetaObject::invokeMethod(
            this,
            [&] {
                ++delivered;
                // Taken before each show(), so it sees what the earlier notices opened.
                mostOpen = std::max(mostOpen, ModalWatcher::openBoxes());
                gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                           QStringLiteral("Request rejected due to insufficient permissions."));
            },
            Qt::QueuedConnection);
    }
    // The gate is not open before the first delivery either, so the number delivered is checked as
    // well.
    QVERIFY(QTest::qWaitFor([&] { return delivered == flood && !gate->isOpen(KIND); }, 20000));
    QCOMPARE(modals.boxes().size(), 1);
    QCOMPARE(mostOpen, 1);
    QVERIFY(debug.contains(QStringLiteral("Notice \"notAllowed\": 7999 more while it was open")));
}

// The class with Q_OBJECT is declared in this source file, so moc's output is included after it.
QTEST_MAIN(TestNoticeGate)
#include "tst_noticegate.moc"
