#pragma once

#include "SessionState.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>

class QAction;
class QMainWindow;

namespace kv {

class LoginDialog;
class Session;
class TrayIcon;

// The window's place on the desktop: the tray icon (state, menu, show and
// hide), hiding to the tray at the close button (the first time with a
// notification that the program runs on; without a tray, the question
// whether to quit), and the desktop notifications of a drop, a
// reconnection, a final refusal and radios fallen silent while the window is
// hidden or minimised.
class DesktopIntegration : public QObject
{
    Q_OBJECT

public:
    // logOut is the window's Log Out action, enabled while there is a
    // session to end; loginDialog is raised with the window.
    DesktopIntegration(QMainWindow &window, Session &session, LoginDialog &loginDialog,
                       QAction &logOut, bool systemTray);

    // The tray icon for the whole run while a system tray exists, else null.
    TrayIcon *trayIcon() const { return _tray; }

    // The user's close of the window: to the tray, or the question.
    void closeRequested();
    // Shows the window (or the login dialog over it) in front, from the tray
    // or minimised alike.
    void bringToFront();
    // The window starts in the tray, or minimised without one.
    void startMinimised();
    void setSwitchTeamVisible(bool visible);
    // A radio of the traffic view fell silent.
    void radioSilent(int32_t serial, qint64 silentMs);
    void radioHeardAgain(int32_t serial);
    // The traffic view went: its silent radios with it.
    void forgetSilentRadios();

signals:
    void logOutRequested();
    void switchTeamRequested();
    void quitRequested();

private:
    struct SilentRadio
    {
        int32_t serial;
        qint64 silentMs;
    };

    void onState(const SessionState &state);
    void updateTray();
    void hideToTray();
    void toggleWindow();
    void askQuitOrMinimise();
    // A desktop notification while the window is hidden or minimised.
    void notifyWhileHidden(const QString &title, const QString &text);
    // One notification for the radios that fell silent in one pass.
    void notifySilentRadios();

    QMainWindow &_window;
    Session &_session;
    LoginDialog &_loginDialog;
    QAction &_logOut;
    TrayIcon *_tray = nullptr;
    // Renders the tray again when the countdown's seconds change.
    QTimer _countdownTick;
    // The state last rendered: a step from it is a drop, a return, an end.
    SessionState _shown;
    // Where the window was when it went to the tray.
    QByteArray _geometryBeforeTray;
    // Whether the first close to the tray has said so.
    bool _toldStillRunning = false;
    // Fallen silent since the last notification.
    QList<SilentRadio> _silentRadios;
    // Silent now, in the order they fell silent.
    QList<int32_t> _silentNow;
};

} // namespace kv
