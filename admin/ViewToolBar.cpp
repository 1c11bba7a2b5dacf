/*
 * Filters a view's show and hide events to add or remove its actions and to unblock or block its
 * signals.
 */
#include "ViewToolBar.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

namespace kv {

ViewToolBar::ViewToolBar(QWidget *view, QWidget *toolBar)
    : QObject(view), _view(view), _toolBar(toolBar)
{
    view->installEventFilter(this);
    view->blockSignals(true);
}

void ViewToolBar::addAction(QAction *action)
{
    // Only stored: an action added while the view is visible reaches the tool bar at the next show
    // event.
    _actions.append(action);
}

bool ViewToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && event->type() == QEvent::Show) {
        _toolBar->addActions(_actions);
        _view->blockSignals(false);
    } else if (watched == _view && event->type() == QEvent::Hide) {
        for (QAction *action : qAsConst(_actions))
            _toolBar->removeAction(action);
        _view->blockSignals(true);
    }
    return false;
}

} // namespace kv
