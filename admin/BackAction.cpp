/*
 * Sets up a shared Back action; the view using it supplies the tooltip and connects triggered() to
 * its own handling.
 */
#include "BackAction.h"

#include <QIcon>

namespace kv {

BackAction::BackAction(const QString &toolTip, QObject *parent)
    : QAction(QIcon(QStringLiteral(":/morvik/resources/back_icon.png")), tr("Back"), parent)
{
    setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left),
                  QKeySequence(Qt::Key_Backspace)});
    setToolTip(toolTip);
}

} // namespace kv
