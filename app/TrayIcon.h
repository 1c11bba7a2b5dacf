#pragma once

#include <QIcon>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;

namespace kv {

// The program's icon in the system tray for the whole run: the product name
// and the session's state in its tooltip, the state as a coloured mark on
// the icon, and a menu to show or hide the window, log out and quit.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    enum class State
    {
        Offline,
        Connecting,
        Connected,
        Reconnecting,
    };

    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // stateText: the line the menu and the tooltip show under the name.
    void setState(State state, const QString &stateText);
    State state() const { return _state; }
    // Names the Show/Hide entry after what it would do.
    void setWindowShown(bool shown);
    // Log Out only while there is a session to end.
    void setLogOutEnabled(bool enabled);
    // Switch Team only for an account in several teams.
    void setSwitchTeamVisible(bool visible);
    // A desktop notification.
    void notify(const QString &title, const QString &text);

signals:
    void showHideRequested();
    void logOutRequested();
    void switchTeamRequested();
    void quitRequested();
    void notified(const QString &title, const QString &text);

private:
    static QIcon stateIcon(State state);

    std::unique_ptr<QMenu> _menu;
    QAction *_showHide = nullptr;
    QAction *_stateLine = nullptr;
    QAction *_logOut = nullptr;
    QAction *_switchTeam = nullptr;
    State _state = State::Offline;
};

} // namespace kv
