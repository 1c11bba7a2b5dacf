#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace kv::test {

// One modal widget seen by the watcher.
struct SeenModal
{
    QString kind; // "information", "critical", "warning", "question", or the class name
    QString title;
    QString text;
    // A message box's default button: the one Enter presses.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Watches for modal widgets as they are shown, nested event loops or not,
// and for the application's active modal widget. Message boxes are recorded and answered at once; other dialogs are
// passed to the dialog handler and recorded when it dealt with them; the rest
// are left alone. A widget counts as new again each time it is shown after
// being hidden.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    using DialogHandler = std::function<bool(QWidget *dialog)>;

    explicit ModalWatcher(QObject *parent = nullptr);

    // The button pressed in each message box; without it, the box's escape
    // button (or its default button) is used.
    void setBoxAnswer(QMessageBox::StandardButton button) { _boxAnswer = button; }
    // Answers for the next boxes, used before the standing answer.
    void queueBoxAnswer(QMessageBox::StandardButton button) { _queuedAnswers.append(button); }
    // Called for each new modal widget that is not a message box; returns
    // true when it dealt with the widget.
    void setDialogHandler(DialogHandler handler) { _dialogHandler = std::move(handler); }

    const QList<SeenModal> &seen() const { return _seen; }
    QList<SeenModal> boxes() const;
    QStringList titles() const;
    void clear() { _seen.clear(); }

    // Message boxes shown at this moment, this watcher's or not.
    static int openBoxes();

    // Spins the event loop until at least count modals were seen, or the
    // time-out ends; returns whether the count was reached.
    bool waitForCount(int count, int timeoutMs = 10000);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    void take(QWidget *modal);
    void forget(QObject *widget);
    void answer(QMessageBox *box);

    QTimer _timer;
    // Modal windows shown since the last poll, in the order they were shown.
    QList<QPointer<QWidget>> _shown;
    QList<QPointer<QWidget>> _handled;
    QList<SeenModal> _seen;
    QList<QMessageBox::StandardButton> _queuedAnswers;
    QMessageBox::StandardButton _boxAnswer = QMessageBox::NoButton;
    DialogHandler _dialogHandler;
};

} // namespace kv::test
