#pragma once

#include <QMenu>
#include <QMessageBox>
#include <QPointer>

class QDialog;

namespace kv {

// The Help menu: a short help page (F1), the log folder, About and About Qt.
class HelpMenu : public QMenu
{
    Q_OBJECT

public:
    // serviceEndpoint ("host:port") is shown in About; window is the main
    // window, whose working shortcuts the help page lists.
    HelpMenu(const QString &serviceEndpoint, QWidget *window);

    // The service chosen at the login, shown in About from then on.
    void setServiceEndpoint(const QString &serviceEndpoint) { _serviceEndpoint = serviceEndpoint; }

    QString aboutText() const;
    QString helpText() const;

    void showHelp();
    void showAbout();
    void openLogFolder();

private:
    // Whether the action's keys work now: enabled, visible, and in a shown
    // widget or a menu that can be opened.
    static bool isReachable(const QAction *action);
    QAction *addAction(const char *objectName, const QString &text, void (HelpMenu::*slot)());
    // A box with OK over the window, deleted when closed; shown with open(),
    // it holds nothing up.
    QMessageBox *messageBox(QMessageBox::Icon icon, const QString &title,
                            const QString &text) const;

    QString _serviceEndpoint;
    QPointer<QDialog> _helpPage;
};

} // namespace kv
