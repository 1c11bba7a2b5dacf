/*
 * Builds the client's main window and connects its parts: the session, the login form, the status
 * bar, the desktop integration and the flows for login, password change and team administration.
 * The session reports through signals and asks its questions by calling back into the window,
 * which passes them on to the flows. A join creates the traffic view or extends it, a dropped
 * connection leaves it in place, and a log out removes it. The constructor's order matters,
 * because later parts take references to earlier ones. Choices and layout are saved at the first
 * join and when the window closes.
 */
#include "MainWindow.h"

#include "AppLog.h"
#include "ConfigDirectory.h"
#include "ConnectionLog.h"
#include "ConnectionStatusBar.h"
#include "DesktopIntegration.h"
#include "HelpMenu.h"
#include "KeychainPasswordStore.h"
#include "LoginDialog.h"
#include "LoginFlow.h"
#include "MessageType.h"
#include "NoticeGate.h"
#include "PasswordChangeFlow.h"
#include "RadioTraffic.h"
#include "ServiceProfile.h"
#include "Session.h"
#include "Settings.h"
#include "TeamAdministration.h"
#include "TrayIcon.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace kv {

namespace {

// Kinds of the notices the window opens itself.
const QString NOTICE_SERVER = QStringLiteral("telemetry server");
const QString NOTICE_MESSAGE = QStringLiteral("message");
const QString NOTICE_NOT_ALLOWED = QStringLiteral("not allowed");
// "Failed" and "Request Failed" share one: the second waits for the first.
const QString NOTICE_FAILED = QStringLiteral("failed");

// Merges the stored settings with the options the window was started with. Host and port are what
// a login uses when the form offers no profile.
SessionConfig sessionConfig(const Settings &settings, const MainWindow::Options &options)
{
    SessionConfig config;
    config.host = settings.serviceHost();
    config.port = settings.servicePort();
    config.downloadAddress = settings.downloadAddress();
    config.udpBasePort = options.udpBasePort;
    config.keepaliveInterval = options.keepaliveInterval;
    config.clock = options.clock;
    config.serverProgram = settings.telemetryServerProgram();
    config.connectTimeoutMs = settings.connectTimeoutMs();
    // The program's own folder, not whatever the working directory is.
    config.serverConfigDirectory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The cache location depends on the application and organisation names, so those must be set
    // before the window is built.
    return config;
}

} // namespace

// Same window with default options: host interfaces, tray and password store then come from the
// system.
MainWindow::MainWindow(QWidget *parent) : MainWindow(Options(), parent) {}

// Options may replace the system's password store, interface list and tray. An unset one falls
// back to what the platform offers.
MainWindow::MainWindow(const Options &opts, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::morvik_clientClass>()), options(opts),
      remembered(Settings::defaultFilePath(),
                 opts.passwordStore ? opts.passwordStore() : systemPasswordStore())
{
    // Before the session's threads open them: logs of earlier versions join
    // the log folder.
    moveOldLogs(Session::logFiles());
    // Must come before any other use of ui. It also connects the on_<action>_triggered and
    // on_<action>_toggled slots by object name, so renaming an action in the form or a slot here
    // breaks the link without a compile error.
    ui->setupUi(this);
    // A menu is hidden in the menu bar through its action; setVisible() on the menu itself would
    // act on its popup.
    ui->menuAdmin->menuAction()->setVisible(false);
    ui->menuCluster->menuAction()->setVisible(false);
    setWindowTitle(tr("Korvane Vantix"));

    const Settings settings;
    // Kept in a member because traffic views are made at later joins, when the local settings
    // object is gone.
    silenceThresholdMs = settings.silenceThresholdMs();
    // The session gets the window as its front end before the flows it will be passed to exist.
    // The callbacks need loginFlow and passwordFlow, so no login may start before both are built.
    session = new Session(sessionConfig(settings, options), *this, this);
    const QString serviceEndpoint =
        serviceAddressText(settings.serviceHost(), settings.servicePort());
    auto *helpMenu = new HelpMenu(serviceEndpoint, this);
    ui->menuBar->addMenu(helpMenu);

    loginDialog = new LoginDialog(this);
    notices = new NoticeGate(this);
    loginDialog->setServiceEndpoint(serviceEndpoint);
    // A refused settings file does not stop the start: the reason is logged and shown on the login
    // form.
    if (!settings.refusal().isEmpty()) {
        qCWarning(lcApp).noquote() << "Settings file not read:" << settings.refusal();
        loginDialog->setMessage(tr("Settings file not used: %1").arg(settings.refusal()));
    }

    const QList<InterfaceEntry> interfaces =
        usableInterfaces(options.hostInterfaces ? *options.hostInterfaces : hostInterfaces());
    QStringList interfaceNames;
    for (const InterfaceEntry &entry : interfaces) {
        // Rows are added in the order of the list that LoginFlow gets below, which maps a row
        // number back to its entry. Skipping or sorting entries here alone would pick the wrong
        // interface.
        loginDialog->addInterface(interfaceText(entry));
        interfaceNames.append(entry.name);
    }
    // Called after the rows are in place, with the names in row order, so that a remembered
    // interface can be found among them.
    remembered.restoreLogin(*loginDialog, interfaceNames);
    remembered.restoreProfiles(*loginDialog, settings);
    if (interfaces.isEmpty())
        loginDialog->setNoInterfaceText(
            tr("No usable network interface: telemetry will not be re-sent"));

    views = new QStackedWidget(this);
    auto *centralLayout = new QHBoxLayout;
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(views);
    ui->centralWidget->setLayout(centralLayout);
    remembered.restoreWindow(*this);
    // The tool bar holds the administration views' actions only: no empty
    // strip above the traffic view.
    ui->mainToolBar->installEventFilter(this);
    // Comes after restoreWindow(), so the bar starts hidden whatever was restored. The filter is
    // installed before TeamAdministration receives the bar and so sees its first action.
    ui->mainToolBar->setVisible(false);
    nameToolkitButtons();

    statusBarFlow = new ConnectionStatusBar(*session, ui->statusBar, serviceEndpoint);
    // Created with the window so that it follows the session from the start; its window is made on
    // demand in showConnectionLog().
    connectionLog = new ConnectionLog(*session, this);
    QAction *showLog = ui->menuView->addAction(tr("Connection &Log…"));
    showLog->setObjectName(QStringLiteral("actViewConnectionLog"));
    connect(showLog, &QAction::triggered, this, &MainWindow::showConnectionLog);
    desktop = new DesktopIntegration(
        *this, *session, *loginDialog, *ui->actFileLogOut,
        options.systemTray.value_or(QSystemTrayIcon::isSystemTrayAvailable()));
    // Has to wait for the desktop integration, which decides whether there is a tray icon.
    loginDialog->setAutostartAvailable(desktop->trayIcon() != nullptr);
    loginFlow = new LoginFlow(*session, *loginDialog, *notices, remembered, interfaces, this);
    // Each login names the service it chose.
    connect(session, &Session::stateChanged, helpMenu, [this, helpMenu](const SessionState &state) {
        if (state.phase == SessionState::Phase::Connecting)
            helpMenu->setServiceEndpoint(
                serviceAddressText(session->serviceHost(), session->servicePort()));
    });
    passwordFlow = new PasswordChangeFlow(*session, *notices, this);
    teamAdministration =
        new TeamAdministration(*session, *notices, remembered, *views, ui->mainToolBar, this);

    loginDialog->show();

    // A failure here is only logged, and the program goes on.
    const QString dir = configDirectory();
    qCDebug(lcApp).noquote() << QStringLiteral("Create dir: ") + dir;
    // 0700 whatever the umask; an existing one of another user is refused.
    if (!ensureConfigDirectory())
        qCDebug(lcApp) << "Failed to create app data directory.";

    // Tray commands run the menu's own slots, so logging out from the tray also clears the typed
    // password.
    connect(desktop, &DesktopIntegration::logOutRequested, this,
            &MainWindow::on_actFileLogOut_triggered);
    connect(desktop, &DesktopIntegration::switchTeamRequested, this,
            &MainWindow::on_actClusterSwitchTeam_triggered);
    connect(desktop, &DesktopIntegration::quitRequested, this,
            &MainWindow::on_actFileQuit_triggered);
    // Goes straight to the flow and not through the menu's slot, so the password stays in the
    // form.
    connect(passwordFlow, &PasswordChangeFlow::logOutRequested, loginFlow, &LoginFlow::logOut);
    // The session logs in with the new password from now on; so do the
    // login form and the keychain.
    connect(passwordFlow, &PasswordChangeFlow::passwordChanged, this,
            [this](const QString &password) {
                // The form is updated first, because savePassword() is given the form to save
                // from.
                loginDialog->setPassword(password);
                remembered.savePassword(*loginDialog);
            });
    connect(teamAdministration, &TeamAdministration::backRequested, this,
            &MainWindow::showTrafficView);
    // Connected after LoginFlow made its own connection in its constructor. Qt calls slots in the
    // order of connection, so the login flow handles a state before the window does.
    connect(session, &Session::stateChanged, this, &MainWindow::onState);
    connect(session, &Session::joined, this, &MainWindow::onJoined);
    // Traffic may still be reported when no view exists, such as after a log out; it is then
    // dropped.
    connect(session, &Session::trafficTaken, this, [this](const TrafficMap &taken) {
        if (trafficView)
            trafficView->updateTraffic(taken);
    });
    connectNotices();
}

// As a child, the session would otherwise be deleted by the base class, after ui and the other
// members are gone. Deleting it here also takes it off the child list, so it is not deleted twice.
MainWindow::~MainWindow()
{
    // The session calls back into the window: it goes first.
    delete session;
}

// Null when there is no system tray, so callers must check.
TrayIcon *MainWindow::systemTrayIcon() const
{
    return desktop->trayIcon();
}

void MainWindow::bringToFront()
{
    desktop->bringToFront();
}

// Concerns the main window only; the constructor has already shown the login form.
void MainWindow::showAtStart(bool minimised)
{
    if (minimised)
        desktop->startMinimised();
    else
        show();
}

// Gives screen readers a name for two widgets that Qt creates itself. The button is found by Qt's
// internal object name; if a Qt version names it differently, it is skipped.
void MainWindow::nameToolkitButtons()
{
    // The tool bar's overflow button and the status bar's size grip come
    // without a name.
    if (auto *more = ui->mainToolBar->findChild<QToolButton *>(
            QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
        more->setAccessibleName(tr("More tool bar commands"));
    if (auto *grip = ui->statusBar->findChild<QSizeGrip *>())
        grip->setAccessibleName(tr("Resize the window"));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Qt changes the action list before it sends these events, so removing the last action finds
    // the list empty and hides the bar. The event is passed on, since the tool bar needs it for
    // its own layout.
    if (watched == ui->mainToolBar &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
        ui->mainToolBar->setVisible(!ui->mainToolBar->actions().isEmpty());
    return QMainWindow::eventFilter(watched, event);
}

// --- the session's questions -----------------------------------------------------

void MainWindow::teamChoiceNeeded(const ClusterVector_t &teams)
{
    loginFlow->chooseTeam(teams);
}

void MainWindow::passwordChangeDemanded(const QString &old)
{
    // The connecting form goes away first, so that it does not stay up beside the password
    // question.
    loginFlow->loginAnswered();
    passwordFlow->demanded(old);
}

// --- notices -----------------------------------------------------------------------

void MainWindow::connectNotices()
{
    connect(session, &Session::serviceMessage, this, [this](const QString &text) {
        notices->show(NOTICE_MESSAGE, QMessageBox::Warning, tr("Warning"), text);
    });
    connect(session, &Session::notAllowed, this, [this] {
        notices->show(NOTICE_NOT_ALLOWED, QMessageBox::Warning, tr("Error"),
                      tr("Request rejected due to insufficient permissions."));
    });
    connect(session, &Session::telemetryServerFailed, this, [this](const QString &text) {
        notices->show(NOTICE_SERVER, QMessageBox::Critical, tr("Q7 Server"), text);
    });
    // LoginFlow listens to the same signal for a failed invitation query and may open its no-team
    // box in addition to the one shown here.
    connect(session, &Session::requestFailed, this, &MainWindow::showRequestFailure);
}

// Chooses the box by the request that failed. A request not listed here fails without a box, so a
// new kind of request needs a case of its own.
void MainWindow::showRequestFailure(uint32_t what, const QString &text)
{
    switch (static_cast<MessageType>(what)) {
    // The invitation's lookup and registration are refused for an address the
    // service does not take.
    case MessageType::CLUSTER_INVITES_ACT:
    case MessageType::USER_EXISTS:
    case MessageType::USER_JOIN_CLUSTER:
    case MessageType::USER_ADD:
        notices->show(NOTICE_FAILED, QMessageBox::Critical, tr("Failed"), text);
        break;
    // Opens two boxes with the same text one after the other, as they share a kind.
    case MessageType::CLUSTER_USERS:
        notices->show(NOTICE_FAILED, QMessageBox::Critical, tr("Failed"), text);
        notices->show(NOTICE_FAILED, QMessageBox::Critical, tr("Request Failed"), text);
        break;
    case MessageType::CLUSTER_INVITES:
    case MessageType::CLUSTER_USER_REMOVE:
    case MessageType::CLUSTER_USER_UPDATE:
    case MessageType::CLUSTER_USER_RADIOS:
        notices->show(NOTICE_FAILED, QMessageBox::Critical, tr("Request Failed"), text);
        break;
    default:
        break;
    }
}

// --- the session's state -------------------------------------------------------------

void MainWindow::onState(const SessionState &state)
{
    ui->actFileChangePassword->setEnabled(PasswordChangeFlow::isAvailable(state));
    // Only a log out clears the views. After a dropped connection the traffic view stays, so a
    // reconnection to the same team can go on with its totals.
    if (state.reason != SessionState::Reason::LoggedOut)
        return;
    if (trafficView) {
        // Taking a widget out of the stack does not delete it. The pointer is set to null at once
        // because the traffic handler and onJoined() test it before the deferred deletion has run.
        views->removeWidget(trafficView);
        trafficView->deleteLater();
        trafficView = nullptr;
        desktop->forgetSilentRadios();
    }
    // No view until the next join.
    if (QWidget *current = views->currentWidget())
        current->hide();
    // The next login starts without the team commands until it joins as a team administrator.
    teamAdministrationShown = false;
    ui->menuCluster->menuAction()->setVisible(false);
    desktop->setSwitchTeamVisible(false);
}

// Handles a first join, a reconnection and a team switch alike. For example, with a view for team
// 7, a rejoin of team 7 keeps it and adds the radios, while a switch to team 9 builds a new one. A
// first join builds a new view even for the same team.
void MainWindow::onJoined(const Int32List_t &radios, cluster_security_level level, bool first)
{
    // A reconnection to the same team keeps the totals; a new team gets a new view.
    const bool sameTeam = trafficView && !first && trafficTeamId == session->teamId();
    if (sameTeam)
        trafficView->addRadios(radios);
    else
        replaceTrafficView(radios);

    if (level == SecurityAdmin)
        teamAdministrationShown = true;
    updateTeamMenu();
    // The login is saved only now, once the service has accepted it and a team is joined, so a
    // mistyped one is not remembered. The interface name is empty when none was used.
    if (first) {
        const std::optional<InterfaceEntry> entry = session->interfaceEntry();
        remembered.saveLogin(*loginDialog, entry ? entry->name : QString());
        remembered.setTeam(session->teamId());
        // Also writes everything to disk. The branch below has no layout to save and calls sync()
        // itself, and a reconnection to the same team writes nothing.
        rememberLayout();
    } else if (!sameTeam) {
        remembered.setTeam(session->teamId());
        remembered.sync();
    }
}

// The old view's table layout is saved before the new view restores it, so the columns look the
// same after a team switch. Silent radios of the old team are forgotten with the view.
void MainWindow::replaceTrafficView(const Int32List_t &radios)
{
    if (trafficView) {
        remembered.saveTables(*trafficView);
        trafficView->deleteLater();
        desktop->forgetSilentRadios();
    }
    trafficView = new RadioTraffic(views);
    trafficView->setUdpBasePort(options.udpBasePort);
    trafficView->setSilenceThreshold(silenceThresholdMs);
    // Takes the menu's current state, which may have been toggled while no view existed.
    trafficView->setChartVisible(ui->actViewRateChart->isChecked());
    connect(trafficView, &RadioTraffic::radioSilent, desktop, &DesktopIntegration::radioSilent);
    connect(trafficView, &RadioTraffic::radioHeardAgain, desktop,
            &DesktopIntegration::radioHeardAgain);
    // The view has to be in the stack before showTrafficView() can make it the current one.
    views->addWidget(trafficView);
    trafficView->setRadios(radios);
    remembered.restoreTables(*trafficView);
    // Remembers whose totals the view holds; onJoined() compares this with the next joined team.
    trafficTeamId = session->teamId();
    // A rejoin while an administration view is up keeps that view; the new
    // traffic view shows when the user goes back to it.
    if (!teamAdministration->isShown())
        showTrafficView();
}

// Also reached from the administration views' way back, which may come when no traffic view
// exists. The focus moves along so that the keyboard acts on the visible view.
void MainWindow::showTrafficView()
{
    if (!trafficView)
        return;
    views->setCurrentWidget(trafficView);
    trafficView->setFocus();
}

// The menu appears when at least one of its commands does. One team and no administration hides
// it; two teams show it with Switch Team alone, and the tray follows the same rule.
void MainWindow::updateTeamMenu()
{
    const bool severalTeams = session->teams().size() > 1;
    ui->actClusterSwitchTeam->setVisible(severalTeams);
    ui->actClusterInviteUser->setVisible(teamAdministrationShown);
    ui->actClusterUsers->setVisible(teamAdministrationShown);
    ui->menuCluster->menuAction()->setVisible(severalTeams || teamAdministrationShown);
    desktop->setSwitchTeamVisible(severalTeams);
}

// --- menu commands -------------------------------------------------------------------

void MainWindow::on_actClusterSwitchTeam_triggered()
{
    loginFlow->switchTeam();
}

void MainWindow::on_actClusterUsers_triggered()
{
    teamAdministration->toggleUsers();
}

void MainWindow::on_actClusterInviteUser_triggered()
{
    teamAdministration->inviteUser();
}

void MainWindow::showConnectionLog()
{
    // Closing the log window deletes it, and the test relies on the pointer becoming null with it.
    // The entries belong to connectionLog and outlive the window; an open window is just brought
    // to the front.
    if (!connectionLogWindow) {
        connectionLogWindow = new ConnectionLogWindow(*connectionLog, this);
        connectionLogWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    connectionLogWindow->show();
    connectionLogWindow->raise();
    connectionLogWindow->activateWindow();
}

void MainWindow::on_actViewRateChart_toggled(bool checked)
{
    if (trafficView)
        trafficView->setChartVisible(checked);
}

void MainWindow::on_actFileLogOut_triggered()
{
    // Cleared before the log out, because the form may come back during that call and must then be
    // empty of the password.
    loginDialog->clearPassword();
    loginFlow->logOut();
}

void MainWindow::on_actFileChangePassword_triggered()
{
    passwordFlow->requested();
}

void MainWindow::on_actFileQuit_triggered()
{
    // close() from the program is not spontaneous, so closeEvent() saves the layout and lets it
    // through. This comes before the log out, which removes the traffic view and its tables.
    close();
    // The session ends here rather than with the window's destruction.
    session->logOut();
    // From the tray the login dialog may be up: it must not keep the program.
    loginDialog->hide();
    // A window hidden in the tray closes without being the last one to
    // close, so the loop would go on.
    QCoreApplication::quit();
}

// Saves the window and the tables inside it, then writes them out. The traffic view must still
// exist for its tables to be included.
void MainWindow::rememberLayout()
{
    remembered.saveWindow(*this);
    remembered.saveTables(*this);
    remembered.sync();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Spontaneous means that the window system asked, as with the title bar's close button. A
    // close() from the program's own code is accepted after the layout is saved.
    if (!event->spontaneous()) {
        rememberLayout();
        return;
    }
    // The window stays open and the desktop integration decides what closing means. If it asks to
    // quit, on_actFileQuit_triggered() calls close(), which arrives here as not spontaneous and
    // goes through.
    event->ignore();
    desktop->closeRequested();
}

} // namespace kv
