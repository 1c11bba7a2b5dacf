#pragma once

#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

namespace kv {

// Keeps the window's notices from stacking: at most one flow of a kind (a
// box, and the dialogs it leads to) runs at a time. A notice of a kind that is
// already open is not shown; it is counted, the open box shows the count
// (updated once the burst of repeats has been handled), and
// one debug line tells it when the flow ends. Kinds are names the caller
// chooses; different kinds may be open at once.
class NoticeGate : public QObject
{
    Q_OBJECT

public:
    // A kind held open for one flow, released when the turn ends; an empty
    // turn (false) when the kind was open already.
    class Turn
    {
    public:
        Turn(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn();

        explicit operator bool() const { return _gate != nullptr; }

    private:
        friend class NoticeGate;
        Turn(NoticeGate *gate, const QString &kind);

        QPointer<NoticeGate> _gate;
        QString _kind;
    };

    // Boxes are modal to boxParent.
    explicit NoticeGate(QWidget *boxParent);

    // Opens the kind for a flow; an empty turn, with the notice counted, when
    // it is open already.
    Turn take(const QString &kind);
    // Runs a modal box within the turn and returns the button pressed;
    // NoButton for an empty turn.
    QMessageBox::StandardButton ask(const Turn &turn, QMessageBox::Icon icon, const QString &title,
                                    const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // One box as a flow of its own: take() and ask() in one.
    QMessageBox::StandardButton show(const QString &kind, QMessageBox::Icon icon,
                                     const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    bool isOpen(const QString &kind) const { return _open.contains(kind); }
    // Notices of the open kind counted since it was taken.
    int repeats(const QString &kind) const;

private:
    struct OpenKind
    {
        QPointer<QMessageBox> box;
        int repeats = 0;
        bool updatePending = false;
    };

    void release(const QString &kind);
    static void showRepeats(const OpenKind &open);

    QWidget *_boxParent;
    QHash<QString, OpenKind> _open;
};

} // namespace kv
