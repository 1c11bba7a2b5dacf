#include "NoticeGate.h"

#include "AppLog.h"

#include <QPushButton>
#include <QWidget>

namespace kv {

NoticeGate::Turn::Turn(NoticeGate *gate, const QString &kind) : _gate(gate), _kind(kind) {}

NoticeGate::Turn::Turn(Turn &&other) noexcept
    : _gate(std::move(other._gate)), _kind(std::move(other._kind))
{
    other._gate = nullptr;
}

NoticeGate::Turn::~Turn()
{
    if (_gate)
        _gate->release(_kind);
}

NoticeGate::NoticeGate(QWidget *boxParent) : QObject(boxParent), _boxParent(boxParent) {}

NoticeGate::Turn NoticeGate::take(const QString &kind)
{
    const auto open = _open.find(kind);
    if (open == _open.end()) {
        _open.insert(kind, OpenKind());
        return Turn(this, kind);
    }
    ++open->repeats;
    // Once per burst of repeats: the box is laid out anew for each change.
    if (!open->updatePending) {
        open->updatePending = true;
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
    return Turn(nullptr, kind);
}

QMessageBox::StandardButton NoticeGate::ask(const Turn &turn, QMessageBox::Icon icon,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons)
{
    const auto open = _open.find(turn._kind);
    if (turn._gate != this || open == _open.end())
        return QMessageBox::NoButton;
    QMessageBox box(icon, title, text, buttons, _boxParent);
    // As QMessageBox's static functions choose it.
    for (QAbstractButton *button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::AcceptRole) {
            box.setDefaultButton(qobject_cast<QPushButton *>(button));
            break;
        }
    }
    open->box = &box;
    showRepeats(*open);
    box.exec();
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton NoticeGate::show(const QString &kind, QMessageBox::Icon icon,
                                             const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons)
{
    const Turn turn = take(kind);
    return ask(turn, icon, title, text, buttons);
}

int NoticeGate::repeats(const QString &kind) const
{
    const auto open = _open.find(kind);
    return open == _open.end() ? 0 : open->repeats;
}

void NoticeGate::release(const QString &kind)
{
    const int repeated = repeats(kind);
    if (repeated > 0)
        qCDebug(lcApp).noquote()
            << QStringLiteral("Notice \"%1\": %2 more while it was open").arg(kind).arg(repeated);
    _open.remove(kind);
}

void NoticeGate::showRepeats(const OpenKind &open)
{
    if (open.box && open.repeats > 0)
        open.box->setInformativeText(tr("(%n more)", nullptr, open.repeats));
}

} // namespace kv
