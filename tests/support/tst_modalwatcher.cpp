/*
 * Checks the modal watcher against real dialogs and message boxes. Two tests run nested event
 * loops through exec() and the static box functions, which return only once the watcher has
 * answered. The third opens boxes without blocking and waits for the watcher to count them.
 */
#include "ModalWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using kv::test::ModalWatcher;

class TestModalWatcher : public QObject
{
    Q_OBJECT

private slots:
    void sameDialogRunTwiceIsHandledTwice();
    void boxesAnsweredInQueueOrder();
    void boxesOpenTogetherCountInShowOrder();
};

void TestModalWatcher::sameDialogRunTwiceIsHandledTwice()
{
    ModalWatcher watcher;
    watcher.setDialogHandler([](QWidget *widget) {
        // Queued, so the dialog is accepted from its event loop after the handler has returned.
        // The slot is called by name because the handler gets a plain QWidget.
        QMetaObject::invokeMethod(widget, "accept", Qt::QueuedConnection);
        return true;
    });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Twice"));
    // A showing the watcher misses is rejected, so the test fails instead of hanging.
    QTimer guard;
    // The timer repeats, so it also guards the second exec().
    guard.setInterval(5000);
    QObject::connect(&guard, &QTimer::timeout, &dialog, &QDialog::reject);
    guard.start();
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The same object is shown again, so a watcher that remembered dialogs by address alone would
    // miss this showing.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(watcher.titles(), (QStringList{"Twice", "Twice"}));
    QCOMPARE(watcher.seen().first().kind, QStringLiteral("QDialog"));
}

void TestModalWatcher::boxesAnsweredInQueueOrder()
{
    ModalWatcher watcher;
    // The queued answer serves one box; the standing answer set next serves those after it. So the
    // first ask() gives Yes and the second No.
    watcher.queueBoxAnswer(QMessageBox::Yes);
    watcher.setBoxAnswer(QMessageBox::No);
    const auto ask = [] {
        return QMessageBox::question(nullptr, QStringLiteral("Ask"), QStringLiteral("Sure?"),
                                     QMessageBox::Yes | QMessageBox::No);
    };
    QCOMPARE(ask(), QMessageBox::Yes);
    QCOMPARE(ask(), QMessageBox::No);
    // This box offers only the default Ok button, so the standing No cannot apply to it.
    QCOMPARE(QMessageBox::critical(nullptr, QStringLiteral("Bad"), QStringLiteral("Broken")),
             QMessageBox::Ok);
    QCOMPARE(watcher.boxes().size(), 3);
    QCOMPARE(watcher.boxes().at(0).kind, QStringLiteral("question"));
    QCOMPARE(watcher.boxes().at(0).text, QStringLiteral("Sure?"));
    QCOMPARE(watcher.boxes().at(2).kind, QStringLiteral("critical"));
    QCOMPARE(watcher.boxes().at(2).title, QStringLiteral("Bad"));
}

// The later of two window-modal boxes is the active one; the earlier still
// comes first.
void TestModalWatcher::boxesOpenTogetherCountInShowOrder()
{
    ModalWatcher watcher;
    QWidget window;
    window.show();
    for (const char *title : {"First", "Second"}) {
        auto *box = new QMessageBox(QMessageBox::Information, QLatin1String(title),
                                    QStringLiteral("Text"), QMessageBox::Ok, &window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, unlike exec(), so the first box is still up when the second is
        // shown.
        box->open();
    }
    QVERIFY(watcher.waitForCount(2));
    QCOMPARE(watcher.titles(), (QStringList{"First", "Second"}));
}

// Creates the QApplication that the widgets need before the tests run.
QTEST_MAIN(TestModalWatcher)
#include "tst_modalwatcher.moc"
