#include "DebugCapture.h"
#include "ModalWatcher.h"
#include "NoticeGate.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kv;
using namespace kv::test;

namespace {

const QString KIND = QStringLiteral("notAllowed");
const QString OTHER_KIND = QStringLiteral("message");

// Runs step once the next modal box is up, in that box's event loop.
void whenBoxOpen(const std::function<void(QMessageBox *box)> &step)
{
    QTimer::singleShot(0, [step] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        step(box);
    });
}

void press(QMessageBox *box, QMessageBox::StandardButton button)
{
    QMetaObject::invokeMethod(box->button(button), &QAbstractButton::click, Qt::QueuedConnection);
}

} // namespace

class TestNoticeGate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void repeatsCountedInTheOpenBox();
    void kindOpensAgainAfterItsBox();
    void otherKindsShowMeanwhile();
    void turnHoldsKindAcrossFollowUps();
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
    gate.reset();
    window.reset();
}

void TestNoticeGate::repeatsCountedInTheOpenBox()
{
    DebugCapture debug;
    QString informative;
    QString text;
    int shownMeanwhile = 0;
    whenBoxOpen([&](QMessageBox *box) {
        QCOMPARE(box->informativeText(), QString());
        for (int i = 0; i < 12; ++i) {
            const QMessageBox::StandardButton repeat =
                gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                           QStringLiteral("another text"));
            QCOMPARE(repeat, QMessageBox::NoButton);
        }
        shownMeanwhile = ModalWatcher::openBoxes();
        text = box->text();
        QCOMPARE(gate->repeats(KIND), 12);
        // The count shows once the burst has been handled.
        QMetaObject::invokeMethod(
            box,
            [&informative, box] {
                informative = box->informativeText();
                press(box, QMessageBox::Yes);
            },
            Qt::QueuedConnection);
    });
    const QMessageBox::StandardButton answer =
        gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                   QStringLiteral("Request rejected."), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(answer, QMessageBox::Yes);
    QCOMPARE(shownMeanwhile, 1);
    QCOMPARE(text, QStringLiteral("Request rejected."));
    QCOMPARE(informative, QStringLiteral("(12 more)"));
    QVERIFY(debug.contains(QStringLiteral("Notice \"notAllowed\": 12 more while it was open")));
    QVERIFY(!gate->isOpen(KIND));
}

void TestNoticeGate::kindOpensAgainAfterItsBox()
{
    ModalWatcher modals;
    DebugCapture debug;
    QCOMPARE(
        gate->show(KIND, QMessageBox::Critical, QStringLiteral("Failed"), QStringLiteral("one")),
        QMessageBox::Ok);
    QCOMPARE(
        gate->show(KIND, QMessageBox::Critical, QStringLiteral("Failed"), QStringLiteral("two")),
        QMessageBox::Ok);
    QCOMPARE(modals.boxes().size(), 2);
    QCOMPARE(modals.boxes().at(1).kind, QStringLiteral("critical"));
    QCOMPARE(modals.boxes().at(1).text, QStringLiteral("two"));
    QVERIFY(!debug.contains(QStringLiteral("more while it was open")));
}

void TestNoticeGate::otherKindsShowMeanwhile()
{
    QMessageBox::StandardButton inner = QMessageBox::NoButton;
    QString innerTitle;
    whenBoxOpen([&](QMessageBox *outer) {
        whenBoxOpen([&](QMessageBox *box) {
            innerTitle = box->windowTitle();
            press(box, QMessageBox::Ok);
        });
        inner = gate->show(OTHER_KIND, QMessageBox::Information, QStringLiteral("Warning"),
                           QStringLiteral("text"));
        press(outer, QMessageBox::Ok);
    });
    gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"), QStringLiteral("text"));
    QCOMPARE(inner, QMessageBox::Ok);
    QCOMPARE(innerTitle, QStringLiteral("Warning"));
}

// A flow that goes on after its box (a dialog, a question) keeps its kind;
// notices meanwhile are counted, and a later box of the flow shows them.
void TestNoticeGate::turnHoldsKindAcrossFollowUps()
{
    {
        const NoticeGate::Turn turn = gate->take(KIND);
        QVERIFY(turn);
        const NoticeGate::Turn repeat = gate->take(KIND);
        QVERIFY(!repeat);
        QCOMPARE(gate->ask(repeat, QMessageBox::Information, QStringLiteral("Error"),
                           QStringLiteral("text")),
                 QMessageBox::NoButton);
        QCOMPARE(gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                            QStringLiteral("text")),
                 QMessageBox::NoButton);
        QCOMPARE(gate->repeats(KIND), 2);

        QString informative;
        whenBoxOpen([&](QMessageBox *box) {
            informative = box->informativeText();
            press(box, QMessageBox::No);
        });
        QCOMPARE(gate->ask(turn, QMessageBox::Question, QStringLiteral("Team Invites"),
                           QStringLiteral("Review?"), QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QCOMPARE(informative, QStringLiteral("(2 more)"));
        QVERIFY(gate->isOpen(KIND));
    }
    QVERIFY(!gate->isOpen(KIND));
    QVERIFY(gate->take(KIND));
}

// The shape of a service that floods one notice: every signal is already
// queued when the first box opens, and each is delivered inside that box's
// event loop.
void TestNoticeGate::floodOfQueuedNoticesShowsOneBox()
{
    ModalWatcher modals;
    DebugCapture debug;
    const int flood = 8000;
    int delivered = 0;
    int mostOpen = 0;
    for (int i = 0; i < flood; ++i) {
        QMetaObject::invokeMethod(
            this,
            [&] {
                ++delivered;
                mostOpen = std::max(mostOpen, ModalWatcher::openBoxes());
                gate->show(KIND, QMessageBox::Information, QStringLiteral("Error"),
                           QStringLiteral("Request rejected due to insufficient permissions."));
            },
            Qt::QueuedConnection);
    }
    QVERIFY(QTest::qWaitFor([&] { return delivered == flood && !gate->isOpen(KIND); }, 20000));
    QCOMPARE(modals.boxes().size(), 1);
    QCOMPARE(mostOpen, 1);
    QVERIFY(debug.contains(QStringLiteral("Notice \"notAllowed\": 7999 more while it was open")));
}

QTEST_MAIN(TestNoticeGate)
#include "tst_noticegate.moc"
