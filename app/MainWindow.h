#pragma once

#include "InterfaceEntry.h"
#include "KeepaliveWatch.h"
#include "Records.h"
#include "RelayPort.h"
#include "RememberedChoices.h"
#include "SessionClock.h"
#include "SessionFrontEnd.h"
#include "SessionState.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace Ui {
class morvik_clientClass;
}

namespace kv {

class ConnectionLog;
class ConnectionLogWindow;
class ConnectionStatusBar;
class DesktopIntegration;
class LoginDialog;
class LoginFlow;
class NoticeGate;
class PasswordChangeFlow;
class RadioTraffic;
class Session;
class TeamAdministration;
class TrayIcon;

// The program's window: the menus, the view stack (traffic, team users,
// radios) and the wiring of the session to the flows the window is made of:
// login, password change, team administration, the status bar and the
// desktop integration.
class MainWindow : public QMainWindow, private SessionFrontEnd
{
    Q_OBJECT

public:
    // What tests replace: the keepalive period, the session's clock, the
    // host's interfaces, the UDP base port, whether a system tray is assumed
    // and the keychain.
    struct Options
    {
        int keepaliveInterval = KeepaliveWatch::KEEPALIVE_INTERVAL_MS;
        std::shared_ptr<SessionClock> clock = SessionClock::steady();
        std::optional<QList<HostInterface>> hostInterfaces;
        uint16_t udpBasePort = UDP_BASE_PORT;
        std::optional<bool> systemTray;
        // Makes the password store; unset: the system's keychain.
        std::function<std::unique_ptr<PasswordStore>()> passwordStore;
    };

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(const Options &options, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window (or the login dialog over it) in front, from the tray
    // or minimised alike.
    void bringToFront();
    // The first show: the window itself, or hidden in the tray (minimised
    // without a tray) for a start with --minimised.
    void showAtStart(bool minimised);

    // The tray icon for the whole run while a system tray exists, else null.
    TrayIcon *systemTrayIcon() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void nameToolkitButtons();

private slots:
    void on_actFileQuit_triggered();
    void on_actFileLogOut_triggered();
    void on_actFileChangePassword_triggered();
    void on_actClusterSwitchTeam_triggered();
    void on_actViewRateChart_toggled(bool checked);
    void showConnectionLog();
    void on_actClusterInviteUser_triggered();
    void on_actClusterUsers_triggered();

private:
    // SessionFrontEnd
    void teamChoiceNeeded(const ClusterVector_t &teams) override;
    void passwordChangeDemanded(const QString &old) override;

    void connectNotices();
    // The boxes of a failed request, "Failed" before "Request Failed".
    void showRequestFailure(uint32_t what, const QString &text);
    void onJoined(const Int32List_t &radios, cluster_security_level level, bool first);
    void onState(const SessionState &state);
    // A new traffic view for the joined team, in place of the last one.
    void replaceTrafficView(const Int32List_t &radios);
    void showTrafficView();
    // The Team menu shows Switch Team for an account in several teams and the
    // administration commands for a team administrator.
    void updateTeamMenu();
    // The window's place and the tables' columns into the settings file.
    void rememberLayout();

    std::unique_ptr<Ui::morvik_clientClass> ui;
    Options options;
    RememberedChoices remembered;
    Session *session = nullptr;
    LoginDialog *loginDialog = nullptr;
    // Every box that the session's signals open goes through it.
    NoticeGate *notices = nullptr;
    QStackedWidget *views = nullptr;
    RadioTraffic *trafficView = nullptr;
    // The team whose totals the traffic view holds.
    int32_t trafficTeamId = -1;
    int silenceThresholdMs = 0; // from the settings
    // A team administrator's commands were shown in this session.
    bool teamAdministrationShown = false;
    ConnectionStatusBar *statusBarFlow = nullptr;
    ConnectionLog *connectionLog = nullptr;
    QPointer<ConnectionLogWindow> connectionLogWindow;
    DesktopIntegration *desktop = nullptr;
    LoginFlow *loginFlow = nullptr;
    PasswordChangeFlow *passwordFlow = nullptr;
    TeamAdministration *teamAdministration = nullptr;
};

} // namespace kv
