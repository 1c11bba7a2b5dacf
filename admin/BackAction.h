#pragma once

#include <QAction>

namespace kv {

// Back, as every administration view offers it: its icon, and Esc, Alt+Left
// and Backspace as keys.
class BackAction : public QAction
{
    Q_OBJECT

public:
    BackAction(const QString &toolTip, QObject *parent);
};

} // namespace kv
