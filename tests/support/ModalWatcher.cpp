#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace kv::test {

namespace {

QString boxKind(const QMessageBox *box)
{
    switch (box->icon()) {
    case QMessageBox::Information:
        return QStringLiteral("information");
    case QMessageBox::Critical:
        return QStringLiteral("critical");
    case QMessageBox::Warning:
        return QStringLiteral("warning");
    case QMessageBox::Question:
        return QStringLiteral("question");
    case QMessageBox::NoIcon:
        break;
    }
    return QStringLiteral("plain");
}

} // namespace

ModalWatcher::ModalWatcher(QObject *parent) : QObject(parent)
{
    _timer.setInterval(5);
    connect(&_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    _timer.start();
    // Shows are seen application-wide, so boxes open together count in the
    // order they were shown.
    qApp->installEventFilter(this);
}

QList<SeenModal> ModalWatcher::boxes() const
{
    QList<SeenModal> result;
    for (const SeenModal &modal : _seen) {
        if (modal.kind == QLatin1String("information") || modal.kind == QLatin1String("critical") ||
            modal.kind == QLatin1String("warning") || modal.kind == QLatin1String("question") ||
            modal.kind == QLatin1String("plain"))
            result.append(modal);
    }
    return result;
}

QStringList ModalWatcher::titles() const
{
    QStringList result;
    for (const SeenModal &modal : _seen)
        result.append(modal.title);
    return result;
}

int ModalWatcher::openBoxes()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox *>(widget) && widget->isVisible() ? 1 : 0;
    return count;
}

bool ModalWatcher::waitForCount(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (_seen.size() < count && !deadline.hasExpired())
        QTest::qWait(5);
    return _seen.size() >= count;
}

void ModalWatcher::poll()
{
    while (!_shown.isEmpty()) {
        const QPointer<QWidget> widget = _shown.takeFirst();
        if (widget)
            take(widget);
    }
    if (QWidget *modal = QApplication::activeModalWidget())
        take(modal);
}

void ModalWatcher::take(QWidget *modal)
{
    if (!modal->isVisible() || _handled.contains(modal))
        return;
    // Forgotten when hidden, so a dialog run again at once counts again even
    // when no poll saw it closed in between.
    _handled.append(modal);
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        _seen.append({boxKind(box), box->windowTitle(), box->text(),
                      box->standardButton(box->defaultButton())});
        answer(box);
        return;
    }
    // Recorded before the handler runs: a handler may close and delete it.
    const SeenModal seen{QString::fromLatin1(modal->metaObject()->className()),
                         modal->windowTitle(), QString()};
    if (_dialogHandler && _dialogHandler(modal))
        _seen.append(seen);
}

bool ModalWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() && widget->isModal())
            _shown.append(widget);
    } else if (event->type() == QEvent::Hide) {
        forget(watched);
    }
    return QObject::eventFilter(watched, event);
}

void ModalWatcher::forget(QObject *widget)
{
    _handled.erase(std::remove_if(_handled.begin(), _handled.end(),
                                  [widget](const QPointer<QWidget> &w) {
                                      return !w || static_cast<QObject *>(w.data()) == widget;
                                  }),
                   _handled.end());
}

void ModalWatcher::answer(QMessageBox *box)
{
    QMessageBox::StandardButton wanted = _boxAnswer;
    if (!_queuedAnswers.isEmpty())
        wanted = _queuedAnswers.takeFirst();
    QAbstractButton *button = wanted != QMessageBox::NoButton ? box->button(wanted) : nullptr;
    if (!button)
        button = box->escapeButton();
    if (!button)
        button = box->defaultButton();
    if (button)
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
}

} // namespace kv::test
