#include "MainWindow.h"

#include "AppLog.h"
#include "ChangePassword.h"
#include "ClusterAdmin.h"
#include "ClusterSelectionDialog.h"
#include "ClusterUserSecurity.h"
#include "ConfigDirectory.h"
#include "EmailCheck.h"
#include "HelpMenu.h"
#include "IconPaths.h"
#include "LoginDialog.h"
#include "MessageType.h"
#include "NoticeGate.h"
#include "RadioSecurity.h"
#include "RadioTraffic.h"
#include "ReconnectCountdown.h"
#include "Settings.h"
#include "TrayIcon.h"
#include "UDPBroadcast.h"
#include "UserEdit.h"
#include "WorkerClient.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace kv {

namespace {

// Kinds of the notices that the service's messages open: at most one box (or
// flow of a box and its dialogs) of each kind at a time.
const QString NOTICE_REFUSAL = QStringLiteral("refusal");
const QString NOTICE_OUT_OF_DATE = QStringLiteral("out of date");
const QString NOTICE_NO_TEAM = QStringLiteral("no team");
const QString NOTICE_SERVER = QStringLiteral("telemetry server");
const QString NOTICE_ADMIN = QStringLiteral("admin");
const QString NOTICE_INVITES = QStringLiteral("invitations");
const QString NOTICE_MESSAGE = QStringLiteral("message");
const QString NOTICE_NOT_ALLOWED = QStringLiteral("not allowed");
const QString NOTICE_ACK = QStringLiteral("ack");
const QString NOTICE_FAILED = QStringLiteral("failed");
const QString NOTICE_REQUEST_FAILED = QStringLiteral("request failed");
const QString NOTICE_PASSWORD_FAILED = QStringLiteral("password change failed");
const QString NOTICE_PASSWORD_CHANGED = QStringLiteral("password changed");
const QString NOTICE_USER_EXISTS = QStringLiteral("user exists");
const QString NOTICE_USER_CREATED = QStringLiteral("user created");
const QString NOTICE_PASSWORD_RESET = QStringLiteral("password reset");

// Commands of the radio assignment request.
constexpr int32_t ASSIGN_RADIO = 30;
constexpr int32_t UNASSIGN_RADIO = 44;

// "host:port", an IPv6 address in brackets.
QString endpointText(const QString &host, uint16_t port)
{
    QUrl url;
    url.setHost(host);
    url.setPort(port);
    return url.authority();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : MainWindow(Options(), parent) {}

MainWindow::MainWindow(const Options &opts, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::morvik_clientClass>()), options(opts)
{
    // Before the session's threads open them: logs of earlier versions join
    // the log folder.
    moveOldLogs({QLatin1String(WorkerClient::LOG_FILE), QLatin1String(UDPBroadcast::LOG_FILE)});
    ui->setupUi(this);
    ui->menuAdmin->menuAction()->setVisible(false);
    ui->menuCluster->menuAction()->setVisible(false);
    setWindowTitle(tr("Korvane Vantix"));

    const Settings settings;
    SessionConfig config;
    config.host = settings.serviceHost();
    config.port = settings.servicePort();
    config.downloadAddress = settings.downloadAddress();
    config.udpBasePort = options.udpBasePort;
    config.keepaliveInterval = options.keepaliveInterval;
    config.serverProgram = settings.telemetryServerProgram();
    config.connectTimeoutMs = settings.connectTimeoutMs();
    // The program's own folder, not whatever the working directory is.
    config.serverConfigDirectory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    silenceThresholdMs = settings.silenceThresholdMs();
    session = new Session(config, *this, this);
    worker = session->worker();
    serviceEndpoint = endpointText(settings.serviceHost(), settings.servicePort());
    serviceHost = settings.serviceHost();
    ui->menuBar->addMenu(new HelpMenu(serviceEndpoint, this));

    loginDialog = new LoginDialog(this);
    notices = new NoticeGate(this);
    loginDialog->setServiceEndpoint(serviceEndpoint);
    if (!settings.refusal().isEmpty()) {
        qCWarning(lcApp).noquote() << "Settings file not read:" << settings.refusal();
        loginDialog->setMessage(tr("Settings file not used: %1").arg(settings.refusal()));
    }

    interfaces =
        usableInterfaces(options.hostInterfaces ? *options.hostInterfaces : hostInterfaces());
    QStringList interfaceNames;
    for (const InterfaceEntry &entry : interfaces) {
        loginDialog->addInterface(interfaceText(entry));
        interfaceNames.append(entry.name);
    }
    remembered.restoreLogin(*loginDialog, interfaceNames);
    if (interfaces.isEmpty())
        loginDialog->_cmbIfaces->setPlaceholderText(
            tr("No usable network interface: telemetry will not be re-sent"));

    centralLayout = new QHBoxLayout;
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    ui->centralWidget->setLayout(centralLayout);
    remembered.restoreWindow(*this);
    // The tool bar holds the administration views' actions only: no empty
    // strip above the traffic view.
    ui->mainToolBar->installEventFilter(this);
    ui->mainToolBar->setVisible(false);

    loginDialog->show();

    if (hasSystemTray()) {
        trayIcon = new TrayIcon(this);
        connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::on_systrayActivated);
        connect(trayIcon, &TrayIcon::showHideRequested, this, &MainWindow::toggleWindow);
        connect(trayIcon, &TrayIcon::logOutRequested, this,
                &MainWindow::on_actFileLogOut_triggered);
        connect(trayIcon, &TrayIcon::switchTeamRequested, this,
                &MainWindow::on_actClusterSwitchTeam_triggered);
        connect(trayIcon, &TrayIcon::quitRequested, this, &MainWindow::on_actFileQuit_triggered);
        trayIcon->show();
    }

    const QString dir = configDirectory();
    qCDebug(lcApp).noquote() << QStringLiteral("Create dir: ") + dir;
    // 0700 whatever the umask; an existing one of another user is refused.
    if (!ensureConfigDirectory())
        qCDebug(lcApp) << "Failed to create app data directory.";

    connect(session, &Session::connectionStatus, this, &MainWindow::on_clientStatus);
    connect(session, &Session::udpStatusChanged, this, &MainWindow::setUdpStatus);
    connect(session, &Session::stateChanged, this, &MainWindow::onSessionState);
    connect(session, &Session::connectionError, this, [this](const QString &text) {
        if (!session->hasJoinedOnce())
            pendingReason =
                tr("The service at %1 cannot be reached: %2").arg(serviceEndpoint, text);
    });
    connect(session, &Session::keepaliveLost, this, [this] {
        if (!session->hasJoinedOnce())
            pendingReason = tr("The service at %1 does not answer.").arg(serviceEndpoint);
    });
    connect(session, &Session::joined, this, &MainWindow::on_clientClusterJoined);
    connect(session, &Session::reconnectScheduled, this, &MainWindow::on_reconnectScheduled);
    connect(session, &Session::loginNeeded, loginDialog, &LoginDialog::showAgain);
    connect(session, &Session::telemetryServerFailed, this, [this](const QString &text) {
        notices->show(NOTICE_SERVER, QMessageBox::Critical, tr("Q7 Server"), text);
    });
    connect(session, &Session::trafficTaken, this, [this](const TrafficMap &taken) {
        if (trafficView)
            trafficView->updateTraffic(taken);
    });
    connect(worker, &WorkerClient::message, this, &MainWindow::on_clientMessage);
    connect(worker, &WorkerClient::ack, this, &MainWindow::on_clientAck);
    connect(worker, &WorkerClient::requestFailed, this, &MainWindow::on_clientFailed);
    connect(worker, &WorkerClient::notAllowed, this, &MainWindow::on_clientNotAllowed);
    connect(worker, &WorkerClient::admin, this, &MainWindow::on_clientAdmin);
    connect(worker, &WorkerClient::requestFailed, this, &MainWindow::on_requestFailed);
    connect(worker, &WorkerClient::changedPassword, this, &MainWindow::on_changedPassword);
    connect(worker, &WorkerClient::clusterInvites, this, &MainWindow::on_clusterInvites);
    connect(loginDialog, &QDialog::accepted, this, &MainWindow::on_loginAccept);
    connect(loginDialog, &QDialog::rejected, this, &MainWindow::on_loginReject);
    connect(loginDialog, &LoginDialog::connectCancelled, this, [this] { logOut(); });
}

MainWindow::~MainWindow()
{
    // The session calls back into the window: it goes first.
    delete session;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->mainToolBar &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
        ui->mainToolBar->setVisible(!ui->mainToolBar->actions().isEmpty());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (teamLabel)
        return;
    statusLabel = new QLabel(this);
    udpLabel = new QLabel(this);
    teamLabel = new QLabel(this);
    interfaceLabel = new QLabel(this);
    serviceLabel = new QLabel(tr("Service: %1").arg(serviceEndpoint), this);
    setUdpStatus(tr("Offline"));
    showConnectionState(WorkerClient::Disconnected);
    ui->statusBar->addWidget(statusLabel, 0);
    ui->statusBar->addWidget(udpLabel, 0);
    ui->statusBar->addWidget(teamLabel, 0);
    ui->statusBar->addWidget(interfaceLabel, 0);
    // Shown once a team is joined, so no gap stands for them before.
    teamLabel->hide();
    interfaceLabel->hide();
    countdown = new ReconnectCountdown(this);
    ui->statusBar->addPermanentWidget(countdown);
    connect(countdown, &ReconnectCountdown::retryRequested, session, &Session::retryNow);
    connect(countdown, &ReconnectCountdown::textChanged, this, &MainWindow::updateTray);
    ui->statusBar->addWidget(serviceLabel, 0);
}

void MainWindow::setUdpStatus(const QString &text)
{
    if (udpLabel)
        udpLabel->setText(tr("UDP: %1").arg(text));
}

void MainWindow::showConnectionState(WorkerClient::Status status)
{
    if (!statusLabel)
        return;
    switch (static_cast<int32_t>(status)) {
    case WorkerClient::Connecting:
        statusLabel->setText(tr("Connecting..."));
        statusLabel->setStyleSheet(
            QStringLiteral("QLabel { background-color: yellow; color: black; }"));
        break;
    case WorkerClient::Connected:
        statusLabel->setText(tr("Connected"));
        statusLabel->setStyleSheet(
            QStringLiteral("QLabel { background-color: green; color: black; }"));
        break;
    case WorkerClient::Disconnected:
        statusLabel->setText(tr("Disconnected"));
        statusLabel->setStyleSheet(
            QStringLiteral("QLabel { background-color: red; color: white; }"));
        setUdpStatus(tr("Offline"));
        break;
    case OUT_OF_DATE_STATUS:
        statusLabel->setText(tr("Client is out of date"));
        statusLabel->setStyleSheet(
            QStringLiteral("QLabel { background-color: violet; color: white; }"));
        break;
    default:
        break;
    }
}

void MainWindow::hideViews()
{
    if (trafficView)
        trafficView->hide();
    if (adminView)
        adminView->hide();
    if (radioView)
        radioView->hide();
}

// --- login ------------------------------------------------------------------

void MainWindow::on_loginAccept()
{
    const InterfaceEntry *entry = chosenInterface();
    LoginRequest request;
    request.user = loginDialog->username();
    request.password = loginDialog->password();
    if (entry)
        request.interfaceEntry = *entry;
    request.openServer = loginDialog->shouldOpenServer();
    pendingReason.clear();
    teamlessSession = false;
    if (session->logIn(request))
        loginDialog->showConnecting(serviceHost);
    else
        loginDialog->showForm(tr("The last connection is still closing. Please try again."));
}

void MainWindow::loginAnswered()
{
    if (loginDialog->isConnecting())
        loginDialog->finishConnecting();
}

void MainWindow::onSessionState(Session::State state)
{
    const bool retrying =
        state == Session::State::Reconnecting || state == Session::State::TeamFullRetrying;
    if (countdown && !retrying)
        countdown->stop();
    if (state == Session::State::Joined || state == Session::State::LoggedOut)
        switchingTeam = false;
    if (shownState == Session::State::Joined && state != Session::State::Joined &&
        state != Session::State::LoggedOut && !switchingTeam) {
        dropped = true;
        notifyWhileHidden(tr("Connection lost"), tr("Reconnecting to %1.").arg(serviceEndpoint));
    } else if (state == Session::State::Joined && dropped) {
        dropped = false;
        notifyWhileHidden(tr("Connected again"), tr("Team: %1").arg(session->teamName()));
    } else if (state == Session::State::LoggedOut) {
        dropped = false;
    }
    shownState = state;
    updateTray();
    const bool ended = state == Session::State::LoggedOut ||
                       state == Session::State::Disconnected || state == Session::State::OutOfDate;
    if (ended && !session->hasJoinedOnce()) {
        teamlessSession = false;
        showLoginForm(pendingReason);
        pendingReason.clear();
    }
}

void MainWindow::showLoginForm(const QString &reason)
{
    // A form raised over an open refusal box would hide it: the form waits.
    if (refusalBoxesOpen > 0) {
        deferredLoginReason = reason;
        return;
    }
    loginDialog->showForm(reason);
}

void MainWindow::on_loginReject()
{
    QCoreApplication::exit(0);
}

std::optional<cluster_t> MainWindow::chooseTeam(const ClusterVector_t &teams)
{
    loginAnswered();
    const int32_t wanted = std::exchange(switchTarget, -1);
    for (const cluster_t &team : teams) {
        if (team.id == wanted)
            return team;
    }
    if (teams.size() == 1)
        return teams.front();
    return askForTeam(teams, remembered.team());
}

std::optional<cluster_t> MainWindow::askForTeam(const ClusterVector_t &teams, int32_t preselected)
{
    ClusterSelectionDialog dialog(teams, this, ClusterSelectionDialog::JoinMode);
    dialog.preselect(preselected);
    dialog.exec();
    if (!dialog.hasSelection())
        return std::nullopt;
    return cluster_t{dialog.selectedId(), dialog.selectedName().toStdString()};
}

void MainWindow::passwordChangeDemanded(const QString &old)
{
    loginAnswered();
    on_changePassword(old);
}

void MainWindow::reportRefusal(const SessionRefusal &refusal)
{
    loginAnswered();
    if (refusal.final && session->hasJoinedOnce())
        notifyWhileHidden(tr("Session ended"),
                          tr("The service refused the session. Log in again to go on."));
    // The box says why.
    pendingReason.clear();
    ++refusalBoxesOpen;
    showRefusalBox(refusal);
    --refusalBoxesOpen;
    if (refusalBoxesOpen == 0 && deferredLoginReason) {
        const QString reason = *deferredLoginReason;
        deferredLoginReason.reset();
        loginDialog->showForm(reason);
    }
}

void MainWindow::showRefusalBox(const SessionRefusal &refusal)
{
    switch (refusal.kind) {
    case SessionRefusal::LoginRefused:
        notices->show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Login"),
                      tr("Authentication failed."));
        break;
    case SessionRefusal::OutOfDate:
        showConnectionState(static_cast<WorkerClient::Status>(OUT_OF_DATE_STATUS));
        notices->show(NOTICE_OUT_OF_DATE, QMessageBox::Warning, tr("Out of Date"),
                      tr("The client software is out of date. Please update the client."));
        break;
    case SessionRefusal::NoTeam:
    case SessionRefusal::NoTeamChosen:
        notices->show(NOTICE_NO_TEAM, QMessageBox::Warning, tr("Login"),
                      tr("You are logged in, but you are not a member of any team. Please "
                         "contact your team administrator."));
        // The connection stays for the invitations; then the login dialog.
        teamlessSession = true;
        break;
    case SessionRefusal::TeamNotFound:
        notices->show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Team"), tr("Team not found."));
        break;
    case SessionRefusal::TeamNotYours:
        notices->show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Team"),
                      tr("You do not have access to this team. Contact the team manager "
                         "to request access."));
        break;
    case SessionRefusal::TeamFull:
        // One box per streak of full answers; the status bar shows the retry.
        if (refusal.streak == 1)
            notices->show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Team"),
                          tr("This team has reached its maximum number of connections."));
        break;
    }
}

void MainWindow::on_clientAdmin()
{
    loginAnswered();
    notices->show(NOTICE_ADMIN, QMessageBox::Warning, tr("Error"),
                  tr("This client cannot run this command."));
    // An account this client cannot serve: nothing more comes of this login.
    if (session->state() != Session::State::Joined)
        logOut();
}

void MainWindow::endTeamlessSession(const QString &reason)
{
    if (!teamlessSession)
        return;
    teamlessSession = false;
    logOut(reason);
}

// --- connection state ---------------------------------------------------------

void MainWindow::on_clientStatus(WorkerClient::Status status)
{
    showConnectionState(session->state() == Session::State::OutOfDate
                            ? static_cast<WorkerClient::Status>(OUT_OF_DATE_STATUS)
                            : status);
}

void MainWindow::on_reconnectScheduled(int delayMs, int attempt)
{
    if (countdown)
        countdown->start(delayMs, attempt, session->state() == Session::State::TeamFullRetrying);
    updateTray();
}

// --- joining a team ---------------------------------------------------------

const InterfaceEntry *MainWindow::chosenInterface() const
{
    const int index = loginDialog->interfaceIndex();
    if (index < 0 || index >= interfaces.size())
        return nullptr;
    return &interfaces[index];
}

void MainWindow::on_clientClusterJoined(Int32List_t joinedSerials, cluster_security_level sec,
                                        bool first)
{
    loginAnswered();
    if (first && session->interfaceEntry())
        interfaceLabel->setText(tr("Interface: %1").arg(interfaceText(*session->interfaceEntry())));
    teamLabel->setText(tr("Team: %1").arg(session->teamName()));
    teamLabel->show();
    interfaceLabel->show();

    // A rejoin while an administration view is up keeps that view the only one
    // shown; the new traffic view appears when the user goes back to it.
    const bool adminViewShown =
        (adminView && adminView->isVisibleTo(this)) || (radioView && radioView->isVisibleTo(this));
    // A reconnection to the same team keeps the totals; a new team gets a new view.
    const bool sameTeam = trafficView && !first && trafficTeamId == session->teamId();
    if (sameTeam) {
        trafficView->addRadios(joinedSerials);
    } else {
        if (trafficView) {
            remembered.saveTables(*trafficView);
            trafficView->deleteLater();
        }
        trafficView = new RadioTraffic(this);
        trafficView->setUdpBasePort(options.udpBasePort);
        trafficView->setSilenceThreshold(silenceThresholdMs);
        trafficView->setChartVisible(ui->actViewRateChart->isChecked());
        connect(trafficView, &RadioTraffic::radioSilent, this, &MainWindow::on_radioSilent);
        centralLayout->addWidget(trafficView, 0);
        trafficView->setRadios(joinedSerials);
        remembered.restoreTables(*trafficView);
        trafficView->setVisible(!adminViewShown);
        trafficTeamId = session->teamId();
    }

    if (sec == SecurityAdmin)
        enableTeamAdministration();
    updateTeamMenu();
    if (first) {
        const std::optional<InterfaceEntry> entry = session->interfaceEntry();
        remembered.saveLogin(*loginDialog, entry ? entry->name : QString());
        remembered.setTeam(session->teamId());
        rememberLayout();
    } else if (!sameTeam) {
        remembered.setTeam(session->teamId());
        remembered.sync();
    }
}

void MainWindow::updateTeamMenu()
{
    const bool severalTeams = worker->clusters().size() > 1;
    ui->actClusterSwitchTeam->setVisible(severalTeams);
    ui->actClusterInviteUser->setVisible(teamAdministrationShown);
    ui->actClusterUsers->setVisible(teamAdministrationShown);
    ui->menuCluster->menuAction()->setVisible(severalTeams || teamAdministrationShown);
    if (trayIcon)
        trayIcon->setSwitchTeamVisible(severalTeams);
}

void MainWindow::on_actClusterSwitchTeam_triggered()
{
    if (session->state() != Session::State::Joined)
        return;
    // Chosen before the drop: the current team keeps its connection.
    const std::optional<cluster_t> team = askForTeam(worker->clusters(), session->teamId());
    if (!team || team->id == session->teamId() || session->state() != Session::State::Joined)
        return;
    switchTarget = team->id;
    switchingTeam = true;
    session->switchTeam();
}

void MainWindow::notifyWhileHidden(const QString &title, const QString &text)
{
    if (trayIcon && (!isVisible() || isMinimized()))
        trayIcon->notify(title, text);
}

void MainWindow::on_clusterInvites(ClusterVector_t clusters)
{
    if (clusters.empty()) {
        endTeamlessSession(QString());
        return;
    }
    const NoticeGate::Turn turn = notices->take(NOTICE_INVITES);
    if (!turn)
        return; // the open review answers the repeated list
    if (notices->ask(turn, QMessageBox::Question, tr("Team Invitations"),
                     tr("You have pending team invitations. Do you want to review them?"),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        endTeamlessSession(QString());
        return;
    }
    ClusterSelectionDialog dialog(clusters, this, ClusterSelectionDialog::InviteMode);
    dialog.setInfo(tr("The teams whose invitations you accept are available from your next "
                      "login."));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    invitesAccepted = accepted;
    worker->answerClusterInvites(accepted);
}

// --- errors and notices -------------------------------------------------------

void MainWindow::on_clientMessage(QString msg)
{
    notices->show(NOTICE_MESSAGE, QMessageBox::Warning, tr("Warning"), msg);
}

void MainWindow::on_clientNotAllowed(uint32_t)
{
    notices->show(NOTICE_NOT_ALLOWED, QMessageBox::Warning, tr("Error"),
                  tr("Request rejected due to insufficient permissions."));
}

void MainWindow::on_clientAck(uint32_t what)
{
    if (what == code(MessageType::CLUSTER_INVITES_ACT)) {
        const bool accepted = invitesAccepted.value_or(false);
        notices->show(NOTICE_ACK, QMessageBox::Information, tr("Success"),
                      accepted ? tr("Invitations accepted.") : tr("Invitations rejected."));
        endTeamlessSession(accepted ? tr("Log in again to join the teams you accepted.")
                                    : QString());
    } else if (what == code(MessageType::USER_ADD)) {
        if (adminView && adminView->isVisible())
            adminView->refresh();
        notices->show(NOTICE_ACK, QMessageBox::Information, tr("Success"),
                      tr("User has been invited to the team."));
    }
}

void MainWindow::on_clientFailed(uint32_t what, QString msg)
{
    // The invitation's lookup and registration are refused for an address the
    // service does not take.
    if (what == code(MessageType::CLUSTER_INVITES_ACT) ||
        what == code(MessageType::CLUSTER_USERS) || what == code(MessageType::USER_EXISTS) ||
        what == code(MessageType::USER_JOIN_CLUSTER) || what == code(MessageType::USER_ADD))
        notices->show(NOTICE_FAILED, QMessageBox::Critical, tr("Failed"), msg);
    if (what == code(MessageType::CLUSTER_INVITES_ACT))
        endTeamlessSession(QString());
}

void MainWindow::on_requestFailed(uint32_t what, QString msg)
{
    switch (what) {
    case code(MessageType::CHANGE_PW):
        if (notices->show(NOTICE_PASSWORD_FAILED, QMessageBox::Warning, tr("Failed"),
                          tr("Password change failed: %1").arg(msg)) == QMessageBox::NoButton)
            break; // the open box's flow asks again
        if (passwordChangePending)
            on_changePassword(oldPassword);
        break;
    case code(MessageType::CLUSTER_INVITES):
    case code(MessageType::CLUSTER_USERS):
    case code(MessageType::CLUSTER_USER_REMOVE):
    case code(MessageType::CLUSTER_USER_UPDATE):
    case code(MessageType::CLUSTER_USER_RADIOS):
        notices->show(NOTICE_REQUEST_FAILED, QMessageBox::Critical, tr("Request Failed"), msg);
        break;
    default:
        break;
    }
}

// --- password change demanded by the service --------------------------------

void MainWindow::on_changePassword(QString old)
{
    qCDebug(lcApp) << "kv::MainWindow::on_changePassword";
    oldPassword = old;
    passwordChangePending = true;
    if (!passwordDialog)
        passwordDialog = new ChangePassword(this);
    else if (passwordDialog->isVisible())
        return; // a repeated demand while the dialog is open is answered by it
    if (!passwordDialog->runChange(old)) {
        // Log Out: no loop back into the dialog, the login dialog instead.
        delete passwordDialog;
        passwordDialog = nullptr;
        passwordChangePending = false;
        oldPassword.clear();
        logOut();
        return;
    }
    session->changePassword(passwordDialog->currentPassword(), passwordDialog->newPassword());
}

void MainWindow::on_changedPassword()
{
    qCDebug(lcApp) << "kv::MainWindow::on_changedPassword";
    delete passwordDialog;
    passwordDialog = nullptr;
    // Confirmed after a change demanded at login as well: the user chose a
    // password and should know the service took it.
    notices->show(NOTICE_PASSWORD_CHANGED, QMessageBox::Information, tr("Password Changed"),
                  tr("Your password has been changed."));
    oldPassword.clear();
    passwordChangePending = false;
}

// --- team administration ------------------------------------------------------

void MainWindow::enableTeamAdministration()
{
    teamAdministrationShown = true;
    if (teamAdministrationConnected)
        return;
    teamAdministrationConnected = true;
    connect(worker, &WorkerClient::clusterUserExists, this, &MainWindow::on_clusterUserExists);
    connect(worker, &WorkerClient::userAddResponse, this, &MainWindow::on_clusterUserAdd);
    connect(worker, &WorkerClient::clusterUserRadios, this, &MainWindow::on_clusterUserRadios);
    connect(worker, &WorkerClient::clusterUserRadioAssigned, this,
            &MainWindow::on_userRadioSecurityAssign);
    connect(worker, &WorkerClient::clusterUserRadioUnassigned, this,
            &MainWindow::on_userRadioSecurityUnassign);
}

void MainWindow::on_actClusterUsers_triggered()
{
    if (!worker->isRunning())
        return;
    if (!adminView) {
        adminView = new ClusterAdmin(worker, ui->mainToolBar, this);
        adminView->setNoticeBox([this](const QString &title, const QString &text) {
            notices->show(NOTICE_PASSWORD_RESET, QMessageBox::Information, title, text);
        });
        connect(adminView, &ClusterAdmin::inviteUser, this,
                &MainWindow::on_actClusterInviteUser_triggered);
        connect(adminView, &ClusterAdmin::radioSecurity, this,
                &MainWindow::on_clusterUserRadioSecurity);
        connect(adminView, &ClusterAdmin::back, this, &MainWindow::on_clusterUserBack);
        centralLayout->addWidget(adminView, 0);
        remembered.restoreTables(*adminView);
    }
    if (adminView->isVisible()) {
        adminView->hide();
        if (trafficView)
            trafficView->show();
    } else {
        hideViews();
        adminView->show();
        adminView->refresh();
    }
}

void MainWindow::on_clusterUserBack()
{
    on_actClusterUsers_triggered();
}

void MainWindow::on_actClusterInviteUser_triggered()
{
    if (!worker->isRunning())
        return;
    const QString question = tr("Email address of the user to invite:");
    QString label = question;
    QString email;
    for (;;) {
        bool ok = false;
        email =
            QInputDialog::getText(this, tr("Invite User"), label, QLineEdit::Normal, email, &ok);
        if (!ok)
            return;
        if (isValidEmail(email.toStdString()))
            break;
        label =
            tr("\"%1\" is not a valid email address.").arg(email) + QLatin1Char('\n') + question;
    }
    worker->checkUserExists(email);
}

void MainWindow::on_clusterUserExists(QString name, int32_t id)
{
    const NoticeGate::Turn turn = notices->take(NOTICE_USER_EXISTS);
    if (!turn)
        return;
    if (id == 0) {
        if (notices->ask(turn, QMessageBox::Question, tr("No Such User"),
                         tr("No account uses this email address. Do you want to register one?"),
                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        UserEdit dialog(this);
        dialog.setTeamMode();
        if (dialog.runForEmail(name)) {
            pendingUserLevel = dialog.securityLevel();
            worker->registerUser(dialog.toUser());
        }
    } else if (id < 0) {
        notices->ask(turn, QMessageBox::Information, tr("Already in the Team"),
                     tr("This account is already a member of this team."));
    } else {
        ClusterUserSecurity dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            worker->addClusterUser(id, dialog.selectedLevel());
    }
}

void MainWindow::on_clusterUserAdd(user_t user, QString pw)
{
    if (notices->show(NOTICE_USER_CREATED, QMessageBox::Information, tr("User Created"),
                      tr("User %1 has been created. The password for the first login is \"%2\" "
                         "and has been copied to the clipboard. The user will now be invited to "
                         "join this team.")
                          .arg(QString::fromStdString(user.email), pw)) == QMessageBox::NoButton)
        return;
    QGuiApplication::clipboard()->setText(pw);
    worker->addClusterUser(user.id, pendingUserLevel);
}

void MainWindow::on_clusterUserRadioSecurity(int32_t user_id)
{
    worker->requestClusterUserRadios(user_id);
}

void MainWindow::on_clusterUserRadios(int32_t user_id, QString name, Int32List_t all,
                                      Int32List_t assigned)
{
    hideViews();
    if (!radioView) {
        radioView = new RadioSecurity(ui->mainToolBar, this);
        connect(radioView, &RadioSecurity::back, this, &MainWindow::on_userRadioSecurityBack);
        connect(radioView, &RadioSecurity::assign, this, &MainWindow::on_userRadioSecurityAssign);
        connect(radioView, &RadioSecurity::unassign, this,
                &MainWindow::on_userRadioSecurityUnassign);
        centralLayout->addWidget(radioView, 0);
    }
    radioView->setUserRadios(user_id, name, all, assigned);
    radioView->show();
}

void MainWindow::on_userRadioSecurityBack()
{
    hideViews();
    if (adminView)
        adminView->show();
}

bool MainWindow::fromRadioView() const
{
    return radioView && sender() == radioView;
}

void MainWindow::on_userRadioSecurityAssign(int32_t user_id, int32_t serial_number)
{
    if (fromRadioView())
        worker->setClusterUserRadio(ASSIGN_RADIO, user_id, serial_number);
    else if (radioView)
        radioView->radioAssigned(user_id, serial_number);
}

void MainWindow::on_userRadioSecurityUnassign(int32_t user_id, int32_t serial_number)
{
    if (fromRadioView())
        worker->setClusterUserRadio(UNASSIGN_RADIO, user_id, serial_number);
    else if (radioView)
        radioView->radioUnassigned(user_id, serial_number);
}

// --- tray and quit ----------------------------------------------------------

bool MainWindow::hasSystemTray() const
{
    return options.systemTray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void MainWindow::rememberLayout()
{
    remembered.saveWindow(*this);
    remembered.saveTables(*this);
    remembered.sync();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!event->spontaneous()) {
        rememberLayout();
        return;
    }
    event->ignore();
    if (trayIcon)
        hideToTray();
    else
        askQuitOrMinimise();
}

void MainWindow::askQuitOrMinimise()
{
    QMessageBox box(QMessageBox::Question, tr("Korvane Vantix"),
                    tr("Quit Korvane Vantix, or keep it running minimised?"),
                    QMessageBox::Close | QMessageBox::Ok | QMessageBox::Cancel, this);
    box.button(QMessageBox::Close)->setText(tr("Quit"));
    box.button(QMessageBox::Ok)->setText(tr("Minimise"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Close:
        on_actFileQuit_triggered();
        break;
    case QMessageBox::Ok:
        showMinimized();
        break;
    default:
        break;
    }
}

void MainWindow::hideToTray()
{
    geometryBeforeTray = saveGeometry();
    hide();
    trayIcon->setWindowShown(false);
}

void MainWindow::toggleWindow()
{
    if (isVisible() && !isMinimized())
        hideToTray();
    else
        bringToFront();
}

void MainWindow::bringToFront()
{
    if (!isVisible() && !geometryBeforeTray.isEmpty())
        restoreGeometry(geometryBeforeTray);
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    if (loginDialog->isVisible()) {
        loginDialog->raise();
        loginDialog->activateWindow();
    }
    if (trayIcon)
        trayIcon->setWindowShown(true);
}

void MainWindow::on_systrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The context menu opens by itself; a click shows or hides the window.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        toggleWindow();
}

void MainWindow::updateTray()
{
    const Session::State state = session->state();
    const bool joined = state == Session::State::Joined;
    const bool reconnecting = session->hasJoinedOnce() && state != Session::State::LoggedOut &&
                              state != Session::State::OutOfDate;
    const bool connecting = state == Session::State::Connecting;
    ui->actFileLogOut->setEnabled(joined || reconnecting || connecting);
    if (!trayIcon)
        return;
    trayIcon->setLogOutEnabled(ui->actFileLogOut->isEnabled());
    if (joined)
        trayIcon->setState(TrayIcon::State::Connected,
                           tr("Connected: %1").arg(session->teamName()));
    else if (reconnecting)
        trayIcon->setState(TrayIcon::State::Reconnecting, countdown && countdown->isVisibleTo(this)
                                                              ? countdown->text()
                                                              : tr("Reconnecting..."));
    else if (connecting)
        trayIcon->setState(TrayIcon::State::Connecting, tr("Connecting..."));
    else
        trayIcon->setState(TrayIcon::State::Offline, tr("Offline"));
}

void MainWindow::on_actFileLogOut_triggered()
{
    loginDialog->clearPassword();
    logOut();
}

void MainWindow::logOut(const QString &reason)
{
    teamlessSession = false;
    pendingReason.clear();
    session->logOut();
    hideViews();
    if (trafficView) {
        trafficView->deleteLater();
        trafficView = nullptr;
    }
    teamAdministrationShown = false;
    ui->menuCluster->menuAction()->setVisible(false);
    if (trayIcon)
        trayIcon->setSwitchTeamVisible(false);
    if (teamLabel) {
        teamLabel->clear();
        interfaceLabel->clear();
        teamLabel->hide();
        interfaceLabel->hide();
    }
    showLoginForm(reason);
}

void MainWindow::on_radioSilent(int32_t serial, qint64 silentMs)
{
    // Shown in the window itself; a notification only while joined (a drop
    // has its own). Radios that fall silent together share one.
    if (session->state() != Session::State::Joined)
        return;
    if (silentRadios.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::notifySilentRadios);
    silentRadios.append({serial, silentMs});
}

void MainWindow::notifySilentRadios()
{
    if (silentRadios.isEmpty())
        return;
    const SilentRadio &first = silentRadios.first();
    const QString text =
        silentRadios.size() == 1
            ? tr("Radio %1 has sent nothing for %2 s.").arg(first.serial).arg(first.silentMs / 1000)
            : tr("%n radios have sent nothing for %1 s or more.", nullptr, int(silentRadios.size()))
                  .arg(first.silentMs / 1000);
    silentRadios.clear();
    notifyWhileHidden(tr("Radio silent"), text);
}

void MainWindow::on_actViewRateChart_toggled(bool checked)
{
    if (trafficView)
        trafficView->setChartVisible(checked);
}

void MainWindow::on_actFileQuit_triggered()
{
    // From the tray the login dialog may be up: it must not keep the program.
    loginDialog->hide();
    close();
}

} // namespace kv
