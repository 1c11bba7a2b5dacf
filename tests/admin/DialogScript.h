#pragma once

#include "ModalWatcher.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QDialog;

// Plays one step for each showing of a modal dialog, in order, through a
// ModalWatcher; a dialog shown after the last step is rejected, so a test
// fails instead of hanging.
class DialogScript
{
public:
    using Step = std::function<void(QDialog *dialog)>;

    explicit DialogScript(kv::test::ModalWatcher &watcher);

    DialogScript &then(Step step);
    int shown() const { return _shown; }

    // Sets the named line edits' texts, then closes the dialog with accept.
    static Step accept(const QMap<QString, QString> &texts = {});
    static Step reject();

private:
    QList<Step> _steps;
    int _shown = 0;
};
