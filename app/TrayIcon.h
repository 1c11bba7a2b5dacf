#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QSystemTrayIcon>

#include <cstdint>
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
    // Retry now while a reconnection attempt is scheduled.
    void setRetryVisible(bool visible);
    // While joined, silent radios turn the mark amber and are named in the
    // tooltip.
    void setSilentRadios(const QList<int32_t> &serials);
    // A desktop notification.
    void notify(const QString &title, const QString &text);

signals:
    void showHideRequested();
    void logOutRequested();
    void switchTeamRequested();
    void retryRequested();
    void quitRequested();
    void notified(const QString &title, const QString &text);

private:
    // The icon and the tooltip for the state and the silent radios.
    void render();
    static QIcon markedIcon(const QColor &mark);

    std::unique_ptr<QMenu> _menu;
    QAction *_showHide = nullptr;
    QAction *_stateLine = nullptr;
    QAction *_logOut = nullptr;
    QAction *_switchTeam = nullptr;
    QAction *_retry = nullptr;
    State _state = State::Offline;
    QString _stateText;
    QList<int32_t> _silentRadios;
    // The mark's colour the icon was drawn with.
    QColor _mark;
};

} // namespace kv
