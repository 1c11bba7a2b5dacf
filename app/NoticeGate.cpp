/*
 * Puts notices on screen one at a time without blocking the caller. show() opens a box when none
 * is open; otherwise it counts a repeat or queues the notice. When a box finishes, answered()
 * opens the next waiting notice, then runs the finished notice's answer and emits closed() if
 * nothing of that kind is left. _current describes the box in _box, so the two change together.
 */
#include "NoticeGate.h"

#include "AppLog.h"

#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace kv {

NoticeGate::NoticeGate(QWidget *boxParent) : QObject(boxParent), _boxParent(boxParent) {}

void NoticeGate::show(const QString &kind, QMessageBox::Icon icon, const QString &title,
                      const QString &text, QMessageBox::StandardButtons buttons, Answer answer,
                      QMessageBox::StandardButton defaultButton)
{
    Notice notice{kind, icon, title, text, buttons, std::move(answer), defaultButton};
    if (!_box) {
        _current = std::move(notice);
        open();
        return;
    }
    if (_current.sameAs(notice)) {
        countRepeat(_current);
        return;
    }
    // A waiting notice has no box to update yet; open() shows the count it has gathered by then.
    for (Notice &waiting : _waiting) {
        if (waiting.sameAs(notice)) {
            ++waiting.repeats;
            return;
        }
    }
    // The notice itself is dropped here, with its text and answer: with 16 waiting, one more
    // different notice only raises the open box's count.
    if (_waiting.size() >= WAITING_LIMIT) {
        countRepeat(_current);
        return;
    }
    _waiting.append(std::move(notice));
}

void NoticeGate::countRepeat(Notice &notice)
{
    ++notice.repeats;
    // Once per burst of repeats: the box is laid out anew for each change.
    if (_updatePending)
        return;
    _updatePending = true;
    // Queued, so ten repeats counted in one pass of the event loop lay the box out once, with the
    // final number.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _updatePending = false;
            showRepeats();
        },
        Qt::QueuedConnection);
}

void NoticeGate::setAcceptingDefault(QMessageBox &box)
{
    // As QMessageBox's static functions choose it.
    for (QAbstractButton *button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::AcceptRole) {
            box.setDefaultButton(qobject_cast<QPushButton *>(button));
            return;
        }
    }
}

void NoticeGate::open()
{
    const Notice &notice = _current;
    auto *box = new QMessageBox(notice.icon, notice.title, notice.text, notice.buttons, _boxParent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (notice.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(notice.defaultButton);
    else
        setAcceptingDefault(*box);
    connect(box, &QDialog::finished, this,
            [this, box] { answered(box->standardButton(box->clickedButton())); });
    _box = box;
    // An update still queued from the box before may run while this one is open; showRepeats()
    // reads _current, so it shows this box's own count.
    _updatePending = false;
    showRepeats();
    box->open();
    // The keyboard goes to the box, not to the window behind it.
    box->activateWindow();
    if (QPushButton *button = box->defaultButton())
        button->setFocus();
}

void NoticeGate::answered(QMessageBox::StandardButton button)
{
    // Taken out before the next notice overwrites _current: its answer and kind are needed until
    // the end.
    Notice done = std::move(_current);
    _box.clear();
    if (done.repeats > 0)
        qCDebug(lcApp).noquote() << QStringLiteral("Notice \"%1\": %2 more while it was open")
                                        .arg(done.kind)
                                        .arg(done.repeats);
    if (!_waiting.isEmpty()) {
        _current = _waiting.takeFirst();
        open();
    }
    // The answer may show the next notice: it comes last.
    if (done.answer)
        done.answer(button);
    // Checked after the answer, which may have shown the same kind again; closed() then waits for
    // that notice.
    if (!anyOfKind(done.kind))
        emit closed(done.kind);
}

bool NoticeGate::anyOfKind(const QString &kind) const
{
    return isOpen(kind) || waiting(kind) > 0;
}

int NoticeGate::repeats(const QString &kind) const
{
    return isOpen(kind) ? _current.repeats : 0;
}

int NoticeGate::waiting(const QString &kind) const
{
    return int(std::count_if(_waiting.begin(), _waiting.end(),
                             [&kind](const Notice &notice) { return notice.kind == kind; }));
}

void NoticeGate::showRepeats()
{
    if (_box && _current.repeats > 0)
        _box->setInformativeText(tr("(%n more)", nullptr, _current.repeats));
}

} // namespace kv
