#pragma once

#include <QList>
#include <QObject>

class QAction;
class QWidget;

namespace kv {

// The tool bar actions of an administration view: on the tool bar only while
// the view is shown. The view's signals are blocked while it is hidden, as
// it is at first.
class ViewToolBar : public QObject
{
    Q_OBJECT

public:
    // Watches view, whose child it becomes.
    ViewToolBar(QWidget *view, QWidget *toolBar);

    void addAction(QAction *action);
    const QList<QAction *> &actions() const { return _actions; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_view;
    QWidget *_toolBar;
    QList<QAction *> _actions;
};

} // namespace kv
