#include "NoticeGate.h"

#include "AppLog.h"

#include <QPushButton>
#include <QWidget>

#include <utility>

namespace kv {

NoticeGate::NoticeGate(QWidget *boxParent) : QObject(boxParent), _boxParent(boxParent) {}

void NoticeGate::show(const QString &kind, QMessageBox::Icon icon, const QString &title,
                      const QString &text, QMessageBox::StandardButtons buttons, Answer answer)
{
    Notice notice{icon, title, text, buttons, std::move(answer)};
    const auto found = _open.find(kind);
    if (found == _open.end()) {
        OpenKind &opened = *_open.insert(kind, OpenKind{{}, std::move(notice), {}, false});
        open(kind, opened);
        return;
    }
    OpenKind &openKind = *found;
    auto same = [&notice](const Notice &other) {
        return other.title == notice.title && other.text == notice.text;
    };
    if (same(openKind.current)) {
        countRepeat(kind, openKind, openKind.current);
        return;
    }
    for (Notice &waiting : openKind.waiting) {
        if (same(waiting)) {
            ++waiting.repeats;
            return;
        }
    }
    if (openKind.waiting.size() >= WAITING_LIMIT) {
        countRepeat(kind, openKind, openKind.current);
        return;
    }
    openKind.waiting.append(std::move(notice));
}

void NoticeGate::countRepeat(const QString &kind, OpenKind &openKind, Notice &notice)
{
    ++notice.repeats;
    // Once per burst of repeats: the box is laid out anew for each change.
    if (openKind.updatePending)
        return;
    openKind.updatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this, kind] {
            const auto pending = _open.find(kind);
            if (pending == _open.end())
                return;
            pending->updatePending = false;
            showRepeats(*pending);
        },
        Qt::QueuedConnection);
}

void NoticeGate::open(const QString &kind, OpenKind &openKind)
{
    const Notice &notice = openKind.current;
    auto *box = new QMessageBox(notice.icon, notice.title, notice.text, notice.buttons, _boxParent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // As QMessageBox's static functions choose it.
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            box->setDefaultButton(qobject_cast<QPushButton *>(button));
            break;
        }
    }
    connect(box, &QDialog::finished, this,
            [this, kind, box] { answered(kind, box->standardButton(box->clickedButton())); });
    openKind.box = box;
    showRepeats(openKind);
    box->open();
}

void NoticeGate::answered(const QString &kind, QMessageBox::StandardButton button)
{
    const auto found = _open.find(kind);
    if (found == _open.end())
        return;
    Notice done = std::move(found->current);
    if (done.repeats > 0)
        qCDebug(lcApp).noquote() << QStringLiteral("Notice \"%1\": %2 more while it was open")
                                        .arg(kind)
                                        .arg(done.repeats);
    if (found->waiting.isEmpty()) {
        _open.erase(found);
    } else {
        found->current = found->waiting.takeFirst();
        found->updatePending = false;
        open(kind, *found);
    }
    // The answer may show the next notice of its kind: it comes last.
    if (done.answer)
        done.answer(button);
    if (!_open.contains(kind))
        emit closed(kind);
}

int NoticeGate::repeats(const QString &kind) const
{
    const auto open = _open.find(kind);
    return open == _open.end() ? 0 : open->current.repeats;
}

int NoticeGate::waiting(const QString &kind) const
{
    const auto open = _open.find(kind);
    return open == _open.end() ? 0 : int(open->waiting.size());
}

void NoticeGate::showRepeats(const OpenKind &open)
{
    if (open.box && open.current.repeats > 0)
        open.box->setInformativeText(tr("(%n more)", nullptr, open.current.repeats));
}

} // namespace kv
