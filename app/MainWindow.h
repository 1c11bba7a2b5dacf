#pragma once

#include "InterfaceEntry.h"
#include "KeepaliveWatch.h"
#include "Records.h"
#include "RelayPort.h"
#include "RememberedChoices.h"
#include "Session.h"
#include "WorkerClient.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;

namespace Ui {
class morvik_clientClass;
}

namespace kv {

class ChangePassword;
class ClusterAdmin;
class LoginDialog;
class NoticeGate;
class RadioSecurity;
class RadioTraffic;
class ReconnectCountdown;
class TrayIcon;

// The program's window: shows the session from login to quit, and asks the
// user what the session leaves to its front-end.
class MainWindow : public QMainWindow, private SessionFrontEnd
{
    Q_OBJECT

public:
    // The display of a client whose protocol version the service refused.
    static constexpr int32_t OUT_OF_DATE_STATUS = 4;

    // What tests replace: the keepalive period, the host's interfaces, the
    // UDP base port and whether a system tray is assumed.
    struct Options
    {
        int keepaliveInterval = KeepaliveWatch::KEEPALIVE_INTERVAL_MS;
        std::optional<QList<HostInterface>> hostInterfaces;
        uint16_t udpBasePort = UDP_BASE_PORT;
        std::optional<bool> systemTray;
    };

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(const Options &options, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window (or the login dialog over it) in front, from the tray
    // or minimised alike.
    void bringToFront();

    // The tray icon for the whole run while a system tray exists, else null.
    TrayIcon *systemTrayIcon() const { return trayIcon; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void on_systrayActivated(QSystemTrayIcon::ActivationReason reason);
    void on_clientStatus(kv::WorkerClient::Status status);
    void on_reconnectScheduled(int delayMs, int attempt);
    void on_clientMessage(QString msg);
    void on_clientAck(uint32_t what);
    void on_clientFailed(uint32_t what, QString msg);
    void on_clientNotAllowed(uint32_t what);
    void on_clientClusterJoined(kv::Int32List_t serials, kv::cluster_security_level sec,
                                bool first);
    void on_clusterUserBack();
    void on_clusterUserExists(QString name, int32_t id);
    void on_clusterUserAdd(kv::user_t user, QString pw);
    void on_clusterInvites(kv::ClusterVector_t clusters);
    void on_clusterUserRadioSecurity(int32_t user_id);
    void on_clusterUserRadios(int32_t user_id, QString name, kv::Int32List_t all,
                              kv::Int32List_t assigned);
    void on_userRadioSecurityBack();
    void on_userRadioSecurityAssign(int32_t user_id, int32_t serial_number);
    void on_userRadioSecurityUnassign(int32_t user_id, int32_t serial_number);
    void on_changePassword(QString old);
    void on_changedPassword();
    void on_loginAccept();
    void on_loginReject();
    void on_requestFailed(uint32_t what, QString msg);
    void on_clientAdmin();
    void on_actFileQuit_triggered();
    void on_actFileLogOut_triggered();
    void on_actClusterSwitchTeam_triggered();
    void on_actViewRateChart_toggled(bool checked);
    void on_radioSilent(int32_t serial, qint64 silentMs);
    void on_actClusterInviteUser_triggered();
    void on_actClusterUsers_triggered();

private:
    // One notification for the radios that fell silent in one pass.
    void notifySilentRadios();
    // SessionFrontEnd
    std::optional<cluster_t> chooseTeam(const ClusterVector_t &teams) override;
    void passwordChangeDemanded(const QString &old) override;
    void reportRefusal(const SessionRefusal &refusal) override;
    // The team list as a dialog; nullopt when none was chosen.
    std::optional<cluster_t> askForTeam(const ClusterVector_t &teams, int32_t preselected);

    void setUdpStatus(const QString &text);
    void showConnectionState(WorkerClient::Status status);
    void hideViews();
    void enableTeamAdministration();
    // The Team menu shows Switch Team for an account in several teams and the
    // administration commands for a team administrator.
    void updateTeamMenu();
    // A desktop notification while the window is hidden or minimised.
    void notifyWhileHidden(const QString &title, const QString &text);

    bool hasSystemTray() const;
    // Hides the window to the tray, remembering where it was.
    void hideToTray();
    void toggleWindow();
    // Without a tray the close button asks: quit, or keep running minimised.
    void askQuitOrMinimise();
    // The tray's icon, tooltip and menu follow the session.
    void updateTray();
    // The window's place and the tables' columns into the settings file.
    void rememberLayout();

    // The interface chosen in the login dialog, if the list has one.
    const InterfaceEntry *chosenInterface() const;
    // Ends the session: worker and sender stopped, the team forgotten, the
    // telemetry server left running; then the login dialog, with the reason
    // under its form.
    void logOut(const QString &reason = QString());
    // The login dialog's form with the reason under it, once no refusal box
    // is open.
    void showLoginForm(const QString &reason);
    // The refusal's box, run modally.
    void showRefusalBox(const SessionRefusal &refusal);
    // The service answered the login: the connecting dialog goes away.
    void loginAnswered();
    // Every session that ends without a team comes back to the login dialog.
    void onSessionState(Session::State state);
    // An account without a team, once its invitations are answered.
    void endTeamlessSession(const QString &reason);
    // The radio assignment's requests and the service's confirmations share
    // one slot each; this tells them apart.
    bool fromRadioView() const;

    std::unique_ptr<Ui::morvik_clientClass> ui;
    LoginDialog *loginDialog = nullptr;
    // Every box that the worker's signals open goes through it.
    NoticeGate *notices = nullptr;
    Session *session = nullptr;
    WorkerClient *worker = nullptr; // the session's, for the requests
    QList<InterfaceEntry> interfaces;
    QLabel *statusLabel = nullptr;
    QLabel *udpLabel = nullptr;
    TrayIcon *trayIcon = nullptr;
    QHBoxLayout *centralLayout = nullptr;
    int32_t pendingUserLevel = 0;
    QLabel *teamLabel = nullptr;
    QLabel *interfaceLabel = nullptr;
    QLabel *serviceLabel = nullptr;
    // "host:port" of the service, as the status bar, login dialog and About show it.
    QString serviceEndpoint;
    ClusterAdmin *adminView = nullptr;
    RadioSecurity *radioView = nullptr;
    RadioTraffic *trafficView = nullptr;
    bool passwordChangePending = false;
    ChangePassword *passwordDialog = nullptr;
    QString oldPassword;

    Options options;
    RememberedChoices remembered;
    int silenceThresholdMs = 0; // from the settings
    bool teamAdministrationConnected = false;
    // The answer last sent for the pending invitations.
    std::optional<bool> invitesAccepted;
    // Where the window was when it went to the tray.
    QByteArray geometryBeforeTray;
    QString serviceHost;
    // Why the first connection failed, for the login dialog's message line.
    QString pendingReason;
    // Logged in to an account without a team: the session ends once its
    // invitations are answered.
    bool teamlessSession = false;
    // Refusal boxes running their nested loop; the login form waits for them,
    // with the reason it is to show.
    int refusalBoxesOpen = 0;
    std::optional<QString> deferredLoginReason;
    ReconnectCountdown *countdown = nullptr;
    Session::State shownState = Session::State::LoggedOut;
    // The connection dropped after a join and has not come back yet.
    bool dropped = false;
    // The user asked for another team: the run that ends is no drop.
    bool switchingTeam = false;
    // The team chosen for the switch, joined by the next run (-1: none).
    int32_t switchTarget = -1;
    // The team whose totals the traffic view holds.
    int32_t trafficTeamId = -1;
    bool teamAdministrationShown = false;
    struct SilentRadio
    {
        int32_t serial;
        qint64 silentMs;
    };
    // Fallen silent since the last notification.
    QList<SilentRadio> silentRadios;
};

} // namespace kv
