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
#include "RadioSecurity.h"
#include "RadioTraffic.h"
#include "TelemetryServerConfig.h"
#include "TrayIcon.h"
#include "UDPBroadcast.h"
#include "UserEdit.h"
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
#include <QUrl>

namespace kv {

namespace {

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
    ui->setupUi(this);
    ui->menuAdmin->menuAction()->setVisible(false);
    ui->menuCluster->menuAction()->setVisible(false);
    setWindowTitle(tr("Korvane Vantix"));

    worker = new WorkerClient(this);
    worker->setServiceEndpoint(settings.serviceHost(), settings.servicePort());
    worker->setDownloadAddress(settings.downloadAddress());
    const QString endpoint = endpointText(settings.serviceHost(), settings.servicePort());
    ui->menuBar->addMenu(new HelpMenu(endpoint, this));

    loginDialog = new LoginDialog(this);
    loginDialog->setServiceEndpoint(endpoint);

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

    keepaliveTimer = new QBasicTimer;
    centralLayout = new QHBoxLayout;
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    ui->centralWidget->setLayout(centralLayout);
    remembered.restoreWindow(*this);

    udp = new UDPBroadcast;
    udp->setBasePort(options.udpBasePort);
    worker->setTelemetrySink(udp);

    loginDialog->show();

    if (hasSystemTray()) {
        trayIcon = new TrayIcon(this);
        connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::on_systrayActivated);
        connect(trayIcon, &TrayIcon::showHideRequested, this, &MainWindow::toggleWindow);
        connect(trayIcon, &TrayIcon::logOutRequested, this, &MainWindow::logOut);
        connect(trayIcon, &TrayIcon::quitRequested, this, &MainWindow::on_actFileQuit_triggered);
        trayIcon->show();
    }

    const QString dir = configDirectory();
    qCDebug(lcApp).noquote() << QStringLiteral("Create dir: ") + dir;
    if (!QDir(dir).exists() && !QDir().mkdir(dir))
        qCDebug(lcApp) << "Failed to create app data directory.";

    connect(worker, &WorkerClient::status, this, &MainWindow::on_clientStatus);
    connect(worker, &WorkerClient::error, this, &MainWindow::on_clientError);
    connect(worker, &WorkerClient::message, this, &MainWindow::on_clientMessage);
    connect(worker, &WorkerClient::keepaliveReceived, this, &MainWindow::on_keepaliveReceived);
    connect(worker, &WorkerClient::ack, this, &MainWindow::on_clientAck);
    connect(worker, &WorkerClient::requestFailed, this, &MainWindow::on_clientFailed);
    connect(worker, &WorkerClient::notAllowed, this, &MainWindow::on_clientNotAllowed);
    connect(worker, &WorkerClient::authenticationFailed, this,
            &MainWindow::on_clientAuthenticationFailed);
    connect(worker, &WorkerClient::authenticationNoCluster, this,
            &MainWindow::on_clientAuthenticationNoCluster);
    connect(worker, &WorkerClient::authenticationClusters, this,
            &MainWindow::on_clientAuthenticationClusters);
    connect(worker, &WorkerClient::clusterNotFound, this, &MainWindow::on_clientClusterNotFound);
    connect(worker, &WorkerClient::clusterNotYours, this, &MainWindow::on_clientClusterNotYours);
    connect(worker, &WorkerClient::clusterFull, this, &MainWindow::on_clientClusterFull);
    connect(worker, &WorkerClient::clusterJoined, this, &MainWindow::on_clientClusterJoined);
    connect(worker, &WorkerClient::admin, this, &MainWindow::on_clientAdmin);
    connect(worker, &WorkerClient::requestFailed, this, &MainWindow::on_requestFailed);
    connect(worker, &WorkerClient::changePassword, this, &MainWindow::on_changePassword);
    connect(worker, &WorkerClient::changedPassword, this, &MainWindow::on_changedPassword);
    connect(worker, &WorkerClient::clusterInvites, this, &MainWindow::on_clusterInvites);
    connect(loginDialog, &QDialog::accepted, this, &MainWindow::on_loginAccept);
    connect(loginDialog, &QDialog::rejected, this, &MainWindow::on_loginReject);
}

MainWindow::~MainWindow()
{
    if (worker->isRunning()) {
        worker->stop();
        worker->wait();
    }
    if (udp->isRunning()) {
        udp->requestInterruption();
        udp->wait();
    }
    delete keepaliveTimer;
    delete serverConfig;
    delete udp;
    delete worker;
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
    setUdpStatus(QStringLiteral("Offline"));
    showConnectionState(WorkerClient::Disconnected);
    ui->statusBar->addWidget(statusLabel, 0);
    ui->statusBar->addWidget(udpLabel, 0);
    ui->statusBar->addWidget(teamLabel, 0);
    ui->statusBar->addWidget(interfaceLabel, 0);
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
        setUdpStatus(QStringLiteral("Offline"));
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
    loginRefused = false;
    if (worker->start(loginDialog->username(), loginDialog->password()))
        ++runsInFlight;
}

void MainWindow::on_loginReject()
{
    QCoreApplication::exit(0);
}

void MainWindow::on_clientAuthenticationFailed()
{
    refuseSession(tr("Login"), tr("Authentication failed."));
}

void MainWindow::refuseSession(const QString &title, const QString &text)
{
    // Set first: the drop that follows must not reconnect with these credentials.
    loginRefused = true;
    reconnectTimer.stop();
    QMessageBox::information(this, title, text);
    endSession();
}

void MainWindow::endSession()
{
    loginRefused = true;
    reconnectTimer.stop();
    worker->stop();
    updateTray();
    loginDialog->showAgain();
}

void MainWindow::on_clientAuthenticationNoCluster()
{
    QMessageBox::information(this, tr("Login"),
                             tr("Login successful, however you do are not assigned as a user in a "
                                "team. Please contact your team administrator."));
    worker->requestClusterInvites();
}

void MainWindow::on_clientAuthenticationClusters()
{
    if (joined)
        return;
    const ClusterVector_t teams = worker->clusters();
    if (teams.empty()) {
        on_clientAuthenticationNoCluster();
        return;
    }
    if (teams.size() == 1) {
        joinTeam(teams.front().id, QString::fromStdString(teams.front().name));
        return;
    }
    if (rememberedTeam >= 0) {
        worker->joinCluster(static_cast<uint32_t>(rememberedTeam));
        return;
    }
    ClusterSelectionDialog dialog(teams, this, ClusterSelectionDialog::JoinMode);
    dialog.preselect(remembered.team());
    dialog.exec();
    if (!dialog.hasSelection()) {
        on_clientAuthenticationNoCluster();
        return;
    }
    rememberedTeam = dialog.selectedId();
    joinTeam(dialog.selectedId(), dialog.selectedName());
}

void MainWindow::joinTeam(int32_t id, const QString &name)
{
    worker->joinCluster(static_cast<uint32_t>(id));
    teamId = id;
    teamName = name;
}

void MainWindow::on_clientAdmin()
{
    QMessageBox::information(this, tr("Error"),
                             tr("Cannot execute this command with this client."));
}

// --- connection state ---------------------------------------------------------

void MainWindow::on_clientStatus(WorkerClient::Status status)
{
    qCDebug(lcApp).noquote() << QStringLiteral("Client Status: %1").arg(int32_t(status));
    if (status == WorkerClient::Disconnected && runsInFlight > 1) {
        // The end of a run that a fresh login has already replaced.
        --runsInFlight;
        return;
    }
    lastStatus = status;
    showConnectionState(outOfDate && status == WorkerClient::Disconnected
                            ? static_cast<WorkerClient::Status>(OUT_OF_DATE_STATUS)
                            : status);
    switch (static_cast<int32_t>(status)) {
    case WorkerClient::Connected:
        keepaliveTimer->start(options.keepaliveInterval, this);
        missedKeepalives.reset();
        break;
    case WorkerClient::Disconnected:
        if (runsInFlight > 0)
            --runsInFlight;
        keepaliveTimer->stop();
        worker->stop();
        joined = false;
        if (sessionStarted && !loginRefused && !outOfDate)
            scheduleReconnect();
        break;
    case OUT_OF_DATE_STATUS:
        QMessageBox::information(this, tr("Out of date"),
                                 tr("The client software is out of date. Please update the "
                                    "client."));
        break;
    default:
        break;
    }
    updateTray();
}

void MainWindow::scheduleReconnect()
{
    const int delay = backoff.nextDelay();
    if (delay == 0)
        reconnectNow();
    else
        reconnectTimer.start(delay, this);
}

void MainWindow::reconnectNow()
{
    reconnectTimer.stop();
    if (worker->reconnect())
        ++runsInFlight;
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == worker->refreshTimerId()) {
        const TrafficMap taken = worker->takeTraffic();
        if (!taken.isEmpty())
            setUdpStatus(udp->telemetryStatus());
        if (trafficView)
            trafficView->updateTraffic(taken);
    } else if (id == keepaliveTimer->timerId()) {
        if (!worker->isRunning())
            return;
        if (missedKeepalives.tick() == KeepaliveWatch::Action::GiveUp)
            worker->stop();
        else
            worker->sendKeepalive();
    } else if (id == reconnectTimer.timerId()) {
        reconnectNow();
    }
}

void MainWindow::on_keepaliveReceived()
{
    missedKeepalives.reset();
}

// --- joining a team ---------------------------------------------------------

const InterfaceEntry *MainWindow::chosenInterface() const
{
    const int index = loginDialog->interfaceIndex();
    if (index < 0 || index >= interfaces.size())
        return nullptr;
    return &interfaces[index];
}

void MainWindow::on_clientClusterJoined(Int32List_t joinedSerials, cluster_security_level sec)
{
    const InterfaceEntry *entry = chosenInterface();
    if (!sessionStarted) {
        if (entry) {
            udp->setAddress(entry->address);
            udp->start(QThread::InheritPriority);
            setUdpStatus(QStringLiteral("Started"));
            interfaceLabel->setText(entry->name);
        } else {
            setUdpStatus(QStringLiteral("Down"));
        }
    }
    joined = true;
    backoff.joined();
    teamLabel->setText(teamName);

    // A rejoin while an administration view is up keeps that view the only one
    // shown; the new traffic view appears when the user goes back to it.
    const bool adminViewShown =
        (adminView && adminView->isVisibleTo(this)) || (radioView && radioView->isVisibleTo(this));
    if (trafficView) {
        remembered.saveTables(*trafficView);
        trafficView->deleteLater();
    }
    trafficView = new RadioTraffic(this);
    centralLayout->addWidget(trafficView, 0);
    trafficView->setRadios(joinedSerials);
    remembered.restoreTables(*trafficView);
    trafficView->setVisible(!adminViewShown);
    serials = joinedSerials;

    if (!sessionStarted && loginDialog->shouldOpenServer()) {
        if (entry)
            openTelemetryServer();
        else
            qCDebug(lcApp) << "No usable interface: the telemetry server is not opened.";
    }
    if (sec == SecurityAdmin)
        enableTeamAdministration();
    worker->requestClusterInvites();
    if (!sessionStarted) {
        remembered.saveLogin(*loginDialog, entry ? entry->name : QString());
        remembered.setTeam(teamId);
        rememberLayout();
    }
    sessionStarted = true;
    updateTray();
}

void MainWindow::openTelemetryServer()
{
    const InterfaceEntry *entry = chosenInterface();
    if (!entry)
        return;
    delete serverConfig;
    serverConfig =
        new TelemetryServerConfig(entry->name, teamName, serials.data(),
                                  static_cast<unsigned>(serials.size()), options.udpBasePort);
    if (!settings.telemetryServerProgram().isEmpty())
        serverConfig->setServerProgram(settings.telemetryServerProgram());
    serverConfig->launch();
    const QString message = TelemetryServerConfig::statusMessage(serverConfig->status());
    if (!message.isEmpty())
        QMessageBox::critical(this, tr("Error"), message);
}

void MainWindow::refuseJoin(const QString &text)
{
    if (!sessionStarted) {
        QMessageBox::information(this, tr("Team"), text);
        worker->stop();
        return;
    }
    // A rejoin the service refuses would be refused again at every attempt:
    // end the reconnection and let the user log in (and choose) again.
    rememberedTeam = -1;
    refuseSession(tr("Team"), text);
}

void MainWindow::on_clientClusterNotFound()
{
    refuseJoin(tr("Team not found."));
}

void MainWindow::on_clientClusterNotYours()
{
    refuseJoin(tr("You do not have access to this team. Contact the team manager to request "
                  "access."));
}

void MainWindow::on_clientClusterFull()
{
    refuseJoin(tr("Maximum connections to this team has been exceeded."));
}

void MainWindow::on_clusterInvites(ClusterVector_t clusters)
{
    if (clusters.empty())
        return;
    if (QMessageBox::information(this, tr("Team Invites"),
                                 tr("You have pending team invites, do you wish to review them?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return;
    ClusterSelectionDialog dialog(clusters, this, ClusterSelectionDialog::InviteMode);
    dialog.setInfo(tr("New teams will be available on the next session after accepting the "
                      "invitations."));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    invitesAccepted = accepted;
    worker->answerClusterInvites(accepted);
}

// --- errors and notices -------------------------------------------------------

void MainWindow::on_clientError(QString error)
{
    qCDebug(lcApp).noquote() << QStringLiteral("Client error: ") + error;
    worker->stop();
    if (!outOfDate &&
        error.startsWith(WorkerClient::tr("Client is out of date. Please download the latest "
                                          "version on "))) {
        outOfDate = true;
        reconnectTimer.stop();
        on_clientStatus(static_cast<WorkerClient::Status>(OUT_OF_DATE_STATUS));
    }
}

void MainWindow::on_clientMessage(QString msg)
{
    QMessageBox::information(this, tr("Warning"), msg);
}

void MainWindow::on_clientNotAllowed(uint32_t)
{
    QMessageBox::information(this, tr("Error"),
                             tr("Request rejected due to insufficient permissions."));
}

void MainWindow::on_clientAck(uint32_t what)
{
    if (what == code(MessageType::CLUSTER_INVITES_ACT)) {
        const bool accepted = invitesAccepted.value_or(false);
        QMessageBox::information(this, tr("Success"),
                                 accepted ? tr("Invites accepted.") : tr("Invites rejected."));
    } else if (what == code(MessageType::USER_ADD)) {
        if (adminView && adminView->isVisible())
            adminView->refresh();
        QMessageBox::information(this, tr("Success"), tr("User has been invited to the team."));
    }
}

void MainWindow::on_clientFailed(uint32_t what, QString msg)
{
    // The invitation's lookup and registration are refused for an address the
    // service does not take.
    if (what == code(MessageType::CLUSTER_INVITES_ACT) ||
        what == code(MessageType::CLUSTER_USERS) || what == code(MessageType::USER_EXISTS) ||
        what == code(MessageType::USER_JOIN_CLUSTER) || what == code(MessageType::USER_ADD))
        QMessageBox::critical(this, tr("Failed"), msg);
}

void MainWindow::on_requestFailed(uint32_t what, QString msg)
{
    switch (what) {
    case code(MessageType::CHANGE_PW):
        QMessageBox::information(this, tr("Failed"), tr("Password change failed: %1").arg(msg));
        if (passwordChangePending)
            on_changePassword(oldPassword);
        break;
    case code(MessageType::CLUSTER_INVITES):
    case code(MessageType::CLUSTER_USERS):
    case code(MessageType::CLUSTER_USER_REMOVE):
    case code(MessageType::CLUSTER_USER_UPDATE):
    case code(MessageType::CLUSTER_USER_RADIOS):
        QMessageBox::critical(this, tr("Request Failed"), msg);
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
        endSession();
        return;
    }
    worker->sendPasswordChange(passwordDialog->currentPassword(), passwordDialog->newPassword());
}

void MainWindow::on_changedPassword()
{
    qCDebug(lcApp) << "kv::MainWindow::on_changedPassword";
    delete passwordDialog;
    passwordDialog = nullptr;
    // Confirmed after a change demanded at login as well: the user chose a
    // password and should know the service took it.
    QMessageBox::information(this, tr("Changed"), tr("Password changed."));
    oldPassword.clear();
    passwordChangePending = false;
}

// --- team administration ------------------------------------------------------

void MainWindow::enableTeamAdministration()
{
    ui->menuCluster->menuAction()->setVisible(true);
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
    QString email;
    for (;;) {
        bool ok = false;
        email = QInputDialog::getText(this, tr("Enter Email"),
                                      tr("Input the email address for this user."),
                                      QLineEdit::Normal, email, &ok);
        if (!ok)
            return;
        if (isValidEmail(email.toStdString()))
            break;
    }
    worker->checkUserExists(email);
}

void MainWindow::on_clusterUserExists(QString name, int32_t id)
{
    if (id == 0) {
        if (QMessageBox::information(
                this, tr("No such user"),
                tr("This user does not exist, do you want to register an account?"),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
            return;
        UserEdit dialog(this);
        dialog.setTeamMode();
        if (dialog.runForEmail(name)) {
            pendingUserLevel = dialog.securityLevel();
            worker->registerUser(dialog.toUser());
        }
    } else if (id < 0) {
        QMessageBox::information(this, tr("User In Team"),
                                 tr("This account is already registered and assigned to this "
                                    "team."));
    } else {
        ClusterUserSecurity dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            worker->addClusterUser(id, dialog.selectedLevel());
    }
}

void MainWindow::on_clusterUserAdd(user_t user, QString pw)
{
    QMessageBox::information(
        this, tr("User created"),
        tr("User %1 has been created. Password for first login has been set to \"%2\" and also "
           "copied to the Windows clipboard. User will now be invited to join this team.")
            .arg(QString::fromStdString(user.email), pw));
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
    const bool reconnecting = sessionStarted && !loginRefused && !outOfDate;
    const bool connecting =
        lastStatus == WorkerClient::Connecting || lastStatus == WorkerClient::Connected;
    ui->actFileLogOut->setEnabled(joined || reconnecting || connecting);
    if (!trayIcon)
        return;
    trayIcon->setLogOutEnabled(ui->actFileLogOut->isEnabled());
    if (joined)
        trayIcon->setState(TrayIcon::State::Connected, tr("Connected: %1").arg(teamName));
    else if (reconnecting)
        trayIcon->setState(TrayIcon::State::Reconnecting, tr("Reconnecting..."));
    else if (connecting)
        trayIcon->setState(TrayIcon::State::Connecting, tr("Connecting..."));
    else
        trayIcon->setState(TrayIcon::State::Offline, tr("Offline"));
}

void MainWindow::on_actFileLogOut_triggered()
{
    logOut();
}

void MainWindow::logOut()
{
    keepaliveTimer->stop();
    if (udp->isRunning()) {
        udp->requestInterruption();
        udp->wait();
    }
    sessionStarted = false;
    joined = false;
    rememberedTeam = -1;
    teamName.clear();
    serials.clear();
    backoff.reset();
    hideViews();
    if (trafficView) {
        trafficView->deleteLater();
        trafficView = nullptr;
    }
    ui->menuCluster->menuAction()->setVisible(false);
    if (teamLabel) {
        teamLabel->clear();
        interfaceLabel->clear();
    }
    setUdpStatus(QStringLiteral("Offline"));
    loginDialog->setMessage(QString());
    endSession();
}

void MainWindow::on_actFileQuit_triggered()
{
    // From the tray the login dialog may be up: it must not keep the program.
    loginDialog->hide();
    close();
}

} // namespace kv
