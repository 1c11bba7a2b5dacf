/*
 * Feeds a ModalWatcher from a queue of steps. The constructor installs the handler, then() appends
 * to the queue, and each QDialog shown uses up the front step. accept() and reject() close the
 * dialog by a queued call, so it ends only after the handler has returned.
 */
#include "DialogScript.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

DialogScript::DialogScript(kv::test::ModalWatcher &watcher)
{
    // The handler captures this, so the script must stay in place while the watcher can still call
    // it.
    watcher.setDialogHandler([this](QWidget *widget) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!dialog)
            return false;
        ++_shown;
        const Step step = _steps.isEmpty() ? reject() : _steps.takeFirst();
        step(dialog);
        return true;
    });
}

DialogScript &DialogScript::then(Step step)
{
    _steps.append(std::move(step));
    return *this;
}

DialogScript::Step DialogScript::accept(const QMap<QString, QString> &texts)
{
    return [texts](QDialog *dialog) {
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            auto *edit = dialog->findChild<QLineEdit *>(it.key());
            QVERIFY2(edit, qPrintable(it.key()));
            edit->setText(it.value());
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

DialogScript::Step DialogScript::reject()
{
    return
        [](QDialog *dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); };
}
