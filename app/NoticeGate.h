#pragma once

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace kv {

// Shows the window's notices as boxes that never hold anything up: each box
// opens window-modal with open() and its answer comes back through a
// callback. At most one box of a kind is open at a time, and no notice is
// lost: the same text again is counted in the open box ("(N more)", updated
// once the burst of repeats has been handled); a different text waits and
// opens when the box before it closes. Kinds are names the caller chooses;
// different kinds may be open at once.
class NoticeGate : public QObject
{
    Q_OBJECT

public:
    // Different texts waiting behind one open box, at most; beyond, a notice
    // is counted in the open box.
    static constexpr int WAITING_LIMIT = 16;

    using Answer = std::function<void(QMessageBox::StandardButton button)>;

    // Boxes are modal to boxParent.
    explicit NoticeGate(QWidget *boxParent);

    // Shows the notice, or counts it or queues it behind the open box of its
    // kind; answer gets the button that closed its box (a counted repeat
    // gets none: the open box answers it).
    void show(const QString &kind, QMessageBox::Icon icon, const QString &title,
              const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
              Answer answer = {});

    bool isOpen(const QString &kind) const { return _open.contains(kind); }
    bool anyOpen() const { return !_open.isEmpty(); }
    // Repeats counted in the open box of the kind.
    int repeats(const QString &kind) const;
    // Notices of the kind waiting behind its open box.
    int waiting(const QString &kind) const;

signals:
    // The kind's last box closed: none of it is open or waiting.
    void closed(const QString &kind);

private:
    struct Notice
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        Answer answer;
        int repeats = 0;
    };

    struct OpenKind
    {
        QPointer<QMessageBox> box;
        Notice current;
        QList<Notice> waiting;
        bool updatePending = false;
    };

    void open(const QString &kind, OpenKind &open);
    void countRepeat(const QString &kind, OpenKind &open, Notice &notice);
    void answered(const QString &kind, QMessageBox::StandardButton button);
    static void showRepeats(const OpenKind &open);

    QWidget *_boxParent;
    QHash<QString, OpenKind> _open;
};

} // namespace kv
