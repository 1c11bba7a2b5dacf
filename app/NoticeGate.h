#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace kv {

// Shows the window's notices as boxes that never hold anything up: each box
// opens window-modal with open() and its answer comes back through a
// callback. One box is open at a time, whatever its kind, so none covers
// another (a first-login password included); the others wait and open in the
// order they came, each once the box before it closes. The same notice again
// (kind, title and text) is counted in its box instead ("(N more)", updated
// once the burst of repeats has been handled). The open box has the keyboard:
// Return takes its default button, Escape its escape button. Kinds are names
// the caller chooses.
class NoticeGate : public QObject
{
    Q_OBJECT

public:
    // Different notices waiting behind the open box, at most; beyond, a
    // notice is counted in the open box.
    static constexpr int WAITING_LIMIT = 16;

    using Answer = std::function<void(QMessageBox::StandardButton button)>;

    // Boxes are modal to boxParent.
    explicit NoticeGate(QWidget *boxParent);

    // Shows the notice, or counts it or queues it behind the open box;
    // answer gets the button that closed its box (a counted repeat gets none:
    // its box answers it). The default button is the accepting one unless
    // defaultButton names another.
    void show(const QString &kind, QMessageBox::Icon icon, const QString &title,
              const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
              Answer answer = {},
              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // The open box is of the kind.
    bool isOpen(const QString &kind) const { return _box && _current.kind == kind; }
    bool anyOpen() const { return !_box.isNull(); }
    // Repeats counted in the open box of the kind.
    int repeats(const QString &kind) const;
    // Notices of the kind waiting behind the open box.
    int waiting(const QString &kind) const;

signals:
    // The kind's last box closed: none of it is open or waiting.
    void closed(const QString &kind);

private:
    struct Notice
    {
        QString kind;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        Answer answer;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        int repeats = 0;

        bool sameAs(const Notice &other) const
        {
            return kind == other.kind && title == other.title && text == other.text;
        }
    };

    void open();
    void countRepeat(Notice &notice);
    void answered(QMessageBox::StandardButton button);
    bool anyOfKind(const QString &kind) const;
    void showRepeats();
    static void setAcceptingDefault(QMessageBox &box);

    QWidget *_boxParent;
    QPointer<QMessageBox> _box;
    Notice _current;
    QList<Notice> _waiting;
    bool _updatePending = false;
};

} // namespace kv
