#include "ClusterAdmin.h"
#include "ClusterSelectionDialog.h"
#include "DebugCapture.h"
#include "LoginDialog.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "RadioTraffic.h"
#include "ReconnectCountdown.h"
#include "RememberedChoices.h"
#include "ScriptedService.h"
#include "Settings.h"
#include "Socket.h"
#include "TempConfigDir.h"
#include "TrayIcon.h"
#include "WaitUntil.h"
#include "WorkerClient.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUdpSocket>
#include <cerrno>

#include <algorithm>
#include <memory>

using namespace kv;
using namespace kv::test;

namespace {

constexpr int SHORT_KEEPALIVE_MS = 40;
const QString VALID_NEW_PASSWORD = QStringLiteral("New-pass9");

// The close a title bar's button makes, as opposed to the window's own close().
void closeLikeTheUser(QWidget *window)
{
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    // sendEvent() would clear the flag; the handler gets the event directly.
    static_cast<QObject *>(window)->event(&event);
}

// The join refusals and their box texts; the full team only with full.
void addRefusedJoinRows(bool full)
{
    QTest::addColumn<int>("join");
    QTest::addColumn<QString>("text");
    QTest::newRow("not found") << int(ScriptedService::Join::NotFound)
                               << QStringLiteral("Team not found.");
    QTest::newRow("not yours") << int(ScriptedService::Join::NotYours)
                               << QStringLiteral("You do not have access to this team. Contact "
                                                 "the team manager to request access.");
    if (full)
        QTest::newRow("full") << int(ScriptedService::Join::Full)
                              << QStringLiteral(
                                     "This team has reached its maximum number of connections.");
}

// A UDP base port whose radio ports 101 and 102 lie within range and are free.
uint16_t freeUdpBase()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, 0))
            continue;
        const uint16_t base = probe.localPort();
        if (base > 60000)
            continue;
        QUdpSocket radio;
        if (radio.bind(QHostAddress::LocalHost, base + 101))
            return base;
    }
    return 0;
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

QAction *menuAction(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Accepts or rejects the invitations' review.
ModalWatcher::DialogHandler answerInvitations(bool accept)
{
    return [accept](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        const char *button = accept ? "pbAccept" : "pbCancel";
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QLatin1String(button)),
                                  &QPushButton::click, Qt::QueuedConnection);
        return true;
    };
}

// The box to answer: the active modal one, else the last one shown (a
// refusal's box may sit under the login dialog).
QMessageBox *topBox()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return box;
    QMessageBox *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            found = box;
    }
    return found;
}

// The process's resident set in KiB, 0 where /proc is not there.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithLoginDialogAndHiddenMenus();
    void formActions_data();
    void formActions();
    void configDirectoryAtStart_data();
    void configDirectoryAtStart();
    void untrustedSettingsFileIsNotUsed();
    void oldLogsMoveToTheStateFolder();
    void loginCancelEndsProgram_data();
    void loginCancelEndsProgram();
    void unreachableServiceAtFirstLogin();
    void deadEndsComeBackToLogin_data();
    void deadEndsComeBackToLogin();
    void connectingShowsProgressAndCancels();
    void noTeamEndsAfterInvitations_data();
    void noTeamEndsAfterInvitations();
    void refusedLoginShowsDialogAgain();
    void refusalBoxClosesBeforeLoginForm();
    void refusedReconnectionWaitsForFreshLogin();
    void noTeamAsksForInvitations();
    void oneTeamJoinedWithoutDialog();
    void twoTeamsChoiceSurvivesReconnect();
    void emptyTeamListJoinsNothing();
    void joinRefused_data();
    void joinRefused();
    void refusedRejoinAsksForLogin_data();
    void refusedRejoinAsksForLogin();
    void fullTeamAtRejoinRetriesWithOneBox();
    void keepaliveSilenceReconnectsToSameTeam();
    void dropReconnectsWithBackoff();
    void forcedPasswordChangeRetriesAfterFailure();
    void forcedPasswordChangeLogOut();
    void answerBoxes_data();
    void answerBoxes();
    void repeatsWhileOpenShowOneBox_data();
    void repeatsWhileOpenShowOneBox();
    void notAllowedFloodShowsOneBox();
    void invitationsAcceptedAndRejected_data();
    void invitationsAcceptedAndRejected();
    void telemetryRelayedAfterJoin();
    void senderPortInUseShowsReason();
    void adminReconnectKeepsViewAndConnections();
    void teamCommandBoxes_data();
    void teamCommandBoxes();
    void outOfDateServiceVersion();
    void noUsableInterface();
    void logOutReturnsToLoginDialog();
    void rememberedChoicesRoundTrip();
    void reconnectionShownAndNotified();
    void finalRefusalNotifiedWhileHidden();
    void switchTeamChoosesAnother();
    void closeHidesToTrayAndRestores();
    void trayFollowsTheSession();
    void trayQuitEndsProgramFromLoginDialog();
    void closeWithoutTrayAsks_data();
    void closeWithoutTrayAsks();
    void quitStopsThreadsAndKeepsServerFile();

private:
    void createWindow(MainWindow::Options options = {});
    MainWindow::Options loopbackOptions() const;
    LoginDialog *loginDialog() const { return window->findChild<LoginDialog *>(); }
    WorkerClient *worker() const { return window->findChild<WorkerClient *>(); }
    QLabel *statusLabel(int index) const;
    void logIn(bool openServer = false);
    // Logs in and waits until the window has joined the team of the script.
    void logInAndJoin(bool openServer = false);
    bool waitForLabel(int index, const QString &text);
    bool waitForWorkerStopped();
    int count(const QString &title) const;
    // "kind|title|text" of each box seen, in order.
    QStringList boxes() const;
    // Emits the worker's signal that answerBoxes' rows name.
    void emitNotice(const QString &signal, uint what);

    std::unique_ptr<TempConfigDir> config;
    std::unique_ptr<ScriptedService> service;
    std::unique_ptr<ModalWatcher> modals;
    std::unique_ptr<MainWindow> window;
    uint16_t udpBase = 0;
};

void TestMainWindow::initTestCase()
{
    // Loopback only: no system proxy look-up (and no thread of its own for it).
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

void TestMainWindow::init()
{
    config = std::make_unique<TempConfigDir>();
    QVERIFY(config->isValid());
    service = std::make_unique<ScriptedService>();
    QVERIFY(service->listen());
    qputenv(Settings::SERVICE_HOST_ENV, "127.0.0.1");
    qputenv(Settings::SERVICE_PORT_ENV, QByteArray::number(service->port()));
    modals = std::make_unique<ModalWatcher>();
    udpBase = freeUdpBase();
    QVERIFY(udpBase != 0);
}

void TestMainWindow::cleanup()
{
    window.reset();
    modals.reset();
    service.reset();
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    qunsetenv(Settings::TELEMETRY_SERVER_ENV);
    config.reset();
}

MainWindow::Options TestMainWindow::loopbackOptions() const
{
    MainWindow::Options options;
    options.keepaliveInterval = SHORT_KEEPALIVE_MS;
    options.hostInterfaces = QList<HostInterface>{{"test-lo", false, {QHostAddress("127.0.0.1")}}};
    options.udpBasePort = udpBase;
    return options;
}

void TestMainWindow::createWindow(MainWindow::Options options)
{
    window = std::make_unique<MainWindow>(options);
    window->show();
}

QLabel *TestMainWindow::statusLabel(int index) const
{
    const QList<QLabel *> labels =
        window->statusBar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return index < labels.size() ? labels[index] : nullptr;
}

bool TestMainWindow::waitForLabel(int index, const QString &text)
{
    return waitUntil([&] { return statusLabel(index) && statusLabel(index)->text() == text; });
}

bool TestMainWindow::waitForWorkerStopped()
{
    return waitUntil([&] { return !worker()->isRunning(); });
}

int TestMainWindow::count(const QString &title) const
{
    return int(modals->titles().count(title));
}

QStringList TestMainWindow::boxes() const
{
    QStringList result;
    for (const SeenModal &box : modals->seen())
        result.append(box.kind + '|' + box.title + '|' + box.text);
    return result;
}

void TestMainWindow::logIn(bool openServer)
{
    LoginDialog *dialog = loginDialog();
    dialog->_leUsername->setText(QStringLiteral("Ada@Example.org"));
    dialog->_lePassword->setText(QStringLiteral("Demo-pass1"));
    dialog->_chkQ7->setChecked(openServer);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
}

void TestMainWindow::logInAndJoin(bool openServer)
{
    logIn(openServer);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
    QVERIFY(waitUntil([&] { return window->findChild<RadioTraffic *>() != nullptr; }));
}

void TestMainWindow::startsWithLoginDialogAndHiddenMenus()
{
    createWindow(loopbackOptions());
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvane Vantix"));
    QCOMPARE(window->objectName(), QStringLiteral("morvik_clientClass"));
    QCOMPARE(window->size(), QSize(880, 480));
    QVERIFY(!window->windowIcon().pixmap(32).isNull());
    QStringList menus;
    for (const QAction *menu : window->menuBar()->actions())
        menus.append(menu->text());
    QCOMPARE(menus, (QStringList{"&File", "&View", "&Team", "&Admin", "&Help"}));
    QCOMPARE(loginDialog()->findChild<QLabel *>(QStringLiteral("_lblService"))->text(),
             QStringLiteral("Service: 127.0.0.1:%1").arg(service->port()));
    QVERIFY(loginDialog()->isVisible());
    QCOMPARE(loginDialog()->_cmbIfaces->itemText(0), QStringLiteral("test-lo [127.0.0.1]"));
    QVERIFY(QDir(config->appConfigDir()).exists());

    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Disconnected"));
    QCOMPARE(statusLabel(0)->styleSheet(),
             QStringLiteral("QLabel { background-color: red; color: white; }"));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Offline"));
    QVERIFY(statusLabel(2)->text().isEmpty());
    QVERIFY(statusLabel(3)->text().isEmpty());
    // No gaps for the team and interface before a team is joined.
    QVERIFY(statusLabel(2)->isHidden() && statusLabel(3)->isHidden());

    auto *team = window->findChild<QMenu *>(QStringLiteral("menuCluster"));
    auto *admin = window->findChild<QMenu *>(QStringLiteral("menuAdmin"));
    QVERIFY(!team->menuAction()->isVisible());
    QVERIFY(!admin->menuAction()->isVisible());
    auto *quit = window->findChild<QAction *>(QStringLiteral("actFileQuit"));
    QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

void TestMainWindow::formActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("menu");
    const auto row = [](const char *name, const char *action, const char *text,
                        const char *shortcut, const char *menu) {
        QTest::newRow(name) << QString(action) << QString(text) << QString(shortcut)
                            << QString(menu);
    };
    row("radios", "actAdminRadios", "&Radios", "F2", "menuAdmin");
    row("quit", "actFileQuit", "&Quit", "Ctrl+Q", "menuFile");
    row("log out", "actFileLogOut", "&Log Out", "", "menuFile");
    row("admin users", "actAdminUsers", "&Users", "F3", "menuAdmin");
    row("invite", "actClusterInviteUser", "&Invite User", "", "menuCluster");
    row("team users", "actClusterUsers", "&Users", "", "menuCluster");
    row("teams", "actAdminTeams", "Teams", "F4", "menuAdmin");
    row("rate chart", "actViewRateChart", "Rate &Chart", "", "menuView");
}

void TestMainWindow::formActions()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, menu);
    createWindow(loopbackOptions());
    auto *act = window->findChild<QAction *>(action);
    QVERIFY(act);
    QCOMPARE(act->text(), text);
    QCOMPARE(act->shortcut(), QKeySequence(shortcut));
    QVERIFY(act->icon().isNull());
    QVERIFY(window->findChild<QMenu *>(menu)->actions().contains(act));
}

void TestMainWindow::configDirectoryAtStart_data()
{
    QTest::addColumn<bool>("creatable");
    QTest::newRow("exists or created") << true;
    QTest::newRow("cannot be created") << false;
}

void TestMainWindow::configDirectoryAtStart()
{
    QFETCH(bool, creatable);
    // A regular file where the configuration home should be: nothing can go below it.
    const QString blocker = config->root() + QStringLiteral("/home-is-a-file");
    if (!creatable) {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
    }
    const QString dir = config->appConfigDir();
    DebugCapture debug;
    createWindow(loopbackOptions());
    QVERIFY(debug.contains(QStringLiteral("Create dir: ") + dir));
    QCOMPARE(debug.contains(QStringLiteral("Failed to create app data directory.")), !creatable);
    QCOMPARE(QDir(dir).exists(), creatable);
    QVERIFY(loginDialog()->isVisible());
}

// Logs that an earlier version kept beside the settings go on in the state
// folder, before the worker writes its first line.
void TestMainWindow::oldLogsMoveToTheStateFolder()
{
    QVERIFY(QDir().mkpath(config->appConfigDir()));
    QFile old(config->filePath(QStringLiteral("logwc.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("[2026/1/2 3:4:5] an earlier run\n");
    old.close();
    createWindow(loopbackOptions());
    QVERIFY(!QFile::exists(config->filePath(QStringLiteral("logwc.txt"))));
    QFile moved(config->appStateDir() + QStringLiteral("/logwc.txt"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QVERIFY(moved.readAll().startsWith("[2026/1/2 3:4:5] an earlier run\n"));
}

// A settings.ini that others may write names no program the window starts:
// it is not read, and the login form says why.
void TestMainWindow::untrustedSettingsFileIsNotUsed()
{
    QVERIFY(QDir().mkpath(config->appConfigDir()));
    QFile file(config->filePath(QStringLiteral("settings.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[telemetryServer]\nprogram=/tmp/planted\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                QFile::WriteOther));
    createWindow(loopbackOptions());
    QVERIFY2(loginDialog()->message().startsWith(QStringLiteral("Settings file not used: ")) &&
                 loginDialog()->message().endsWith(QStringLiteral("other users may write to it")),
             qPrintable(loginDialog()->message()));
}

void TestMainWindow::loginCancelEndsProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close") << "close";
}

void TestMainWindow::loginCancelEndsProgram()
{
    QFETCH(QString, how);
    createWindow(loopbackOptions());
    LoginDialog *dialog = loginDialog();
    QTimer::singleShot(0, dialog, [&] {
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    QTimer guard; // ends with the test, so it cannot fire into a later one
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // The application's own loop: an exit() outside it would end every later nested loop.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(service->connectionsAccepted(), 0);
}

void TestMainWindow::unreachableServiceAtFirstLogin()
{
    service->stopListening();
    DebugCapture debug;
    createWindow(loopbackOptions());
    QSignalSpy statuses(worker(), &WorkerClient::status);
    logIn();
    QVERIFY(waitUntil([&] { return statuses.size() == 2; }));
    QVERIFY(waitForWorkerStopped());
    // The spy counts on the worker thread; the window's queued slots may still be due.
    QVERIFY(waitUntil([&] {
        return debug.contains(QStringLiteral("Client Status: 1")) &&
               debug.contains(QStringLiteral("Client Status: 3")) &&
               debug.contains(QStringLiteral("Client error: "));
    }));
    // No team was joined: nothing restarts the worker; the login dialog says why.
    QTest::qWait(1500);
    QCOMPARE(statuses.size(), 2);
    QVERIFY(modals->seen().isEmpty());
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(!loginDialog()->isConnecting());
    QVERIFY2(
        loginDialog()->message().startsWith(
            QStringLiteral("The service at 127.0.0.1:%1 cannot be reached: ").arg(service->port())),
        qPrintable(loginDialog()->message()));
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Disconnected"));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Offline"));

    // Once the service is back, OK is all it takes.
    QVERIFY(service->listen());
    QTest::mouseClick(loginDialog()->okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
    QVERIFY(waitUntil([&] { return !loginDialog()->isVisible(); }));
}

void TestMainWindow::deadEndsComeBackToLogin_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("join");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("message"); // the start of the dialog's message line
    const int clusters = int(ScriptedService::Login::Clusters);
    const int radios = int(ScriptedService::Join::Radios);
    QTest::newRow("refused login")
        << int(ScriptedService::Login::Goodbye) << radios << QStringList{"Login"} << QString();
    QTest::newRow("no team") << int(ScriptedService::Login::NoCluster) << radios
                             << QStringList{"Login"} << QString();
    QTest::newRow("team full at the first join")
        << clusters << int(ScriptedService::Join::Full) << QStringList{"Team"} << QString();
    QTest::newRow("team not found")
        << clusters << int(ScriptedService::Join::NotFound) << QStringList{"Team"} << QString();
    QTest::newRow("admin account")
        << int(ScriptedService::Login::Admin) << radios << QStringList{"Error"} << QString();
    QTest::newRow("silent service") << int(ScriptedService::Login::Silent) << radios
                                    << QStringList{} << QStringLiteral("The service at ");
}

void TestMainWindow::deadEndsComeBackToLogin()
{
    QFETCH(int, login);
    QFETCH(int, join);
    QFETCH(QStringList, titles);
    QFETCH(QString, message);
    service->script.login = static_cast<ScriptedService::Login>(login);
    service->script.join = static_cast<ScriptedService::Join>(join);
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(waitUntil([&] { return !loginDialog()->isConnecting(); }, 20000));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForWorkerStopped());
    QCOMPARE(modals->titles(), titles);
    QVERIFY2(message.isEmpty() ? loginDialog()->message().isEmpty()
                               : loginDialog()->message().startsWith(message),
             qPrintable(loginDialog()->message()));
    // What the user typed is still there, the password ready to be retyped.
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->focusWidget(), loginDialog()->_lePassword);
    QVERIFY(loginDialog()->okButton->isEnabled());
    QTest::qWait(1200);
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestMainWindow::connectingShowsProgressAndCancels()
{
    service->script.login = ScriptedService::Login::Silent;
    createWindow(loopbackOptions());
    logIn();
    // The dialog stays, locked, saying where it connects.
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(loginDialog()->isConnecting());
    QCOMPARE(loginDialog()->message(), QStringLiteral("Connecting to 127.0.0.1…"));
    QVERIFY(!loginDialog()->okButton->isEnabled());
    QVERIFY(!loginDialog()->_leUsername->isEnabled());
    QVERIFY(service->waitForConnections(1));
    // Cancel goes back to the form, not out of the program.
    QTest::mouseClick(loginDialog()->cancelButton, Qt::LeftButton);
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(!loginDialog()->isConnecting());
    QVERIFY(loginDialog()->message().isEmpty());
    QVERIFY(loginDialog()->_leUsername->isEnabled());
    QVERIFY(waitForWorkerStopped());
    QVERIFY(service->waitForNoConnection());
}

void TestMainWindow::noTeamEndsAfterInvitations_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("message");
    QTest::newRow("accepted") << true
                              << QStringLiteral("Log in again to join the teams you accepted.");
    QTest::newRow("rejected") << false << QString();
}

void TestMainWindow::noTeamEndsAfterInvitations()
{
    QFETCH(bool, accept);
    QFETCH(QString, message);
    service->script.login = ScriptedService::Login::NoCluster;
    service->script.invites = {{11, "Green"}};
    modals->queueBoxAnswer(QMessageBox::Ok);
    modals->queueBoxAnswer(QMessageBox::Yes);
    modals->setDialogHandler(answerInvitations(accept));
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES_ACT));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QCOMPARE(modals->titles(),
             (QStringList{"Login", "Team Invitations", "Select Team", "Success"}));
    QCOMPARE(loginDialog()->message(), message);
    QVERIFY(waitForWorkerStopped());
}

void TestMainWindow::refusedLoginShowsDialogAgain()
{
    service->script.login = ScriptedService::Login::Goodbye;
    createWindow(loopbackOptions());
    logIn(true);
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().kind, QStringLiteral("warning"));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Login"));
    QCOMPARE(modals->seen().first().text, QStringLiteral("Authentication failed."));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->password(), QStringLiteral("Demo-pass1"));
    // Typing goes into the password, never over the user name.
    QCOMPARE(loginDialog()->focusWidget(), loginDialog()->_lePassword);
    QCOMPARE(loginDialog()->_lePassword->selectedText(), QStringLiteral("Demo-pass1"));
    QVERIFY(loginDialog()->shouldOpenServer());
    QCOMPARE(loginDialog()->interfaceIndex(), 0);
    QVERIFY(waitForWorkerStopped());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestMainWindow::refusalBoxClosesBeforeLoginForm()
{
    service->script.login = ScriptedService::Login::Goodbye;
    // This test answers the box itself, once the session has ended under it.
    modals.reset();
    createWindow(loopbackOptions());
    QString boxText;
    bool formShownUnderBox = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !boxText.isEmpty())
            return;
        boxText = box->text();
        // The service closes the connection while the box is up.
        formShownUnderBox = waitUntil([&] { return loginDialog()->isVisible(); }, 1500);
        QMetaObject::invokeMethod(box->defaultButton(), &QAbstractButton::click,
                                  Qt::QueuedConnection);
    });
    poll.start();
    logIn();
    QVERIFY(waitUntil([&] { return !boxText.isEmpty() && loginDialog()->isVisible(); }));
    QCOMPARE(boxText, QStringLiteral("Authentication failed."));
    QVERIFY(!formShownUnderBox);
    QCOMPARE(ModalWatcher::openBoxes(), 0);
    QCOMPARE(loginDialog()->password(), QStringLiteral("Demo-pass1"));
}

void TestMainWindow::refusedReconnectionWaitsForFreshLogin()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    service->script.login = ScriptedService::Login::Goodbye;
    service->dropConnections();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().text, QStringLiteral("Authentication failed."));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForWorkerStopped());
    // No further attempt with the refused credentials.
    QTest::qWait(1500);
    QCOMPARE(service->connectionsAccepted(), 2);
    QCOMPARE(modals->seen().size(), 1);

    service->script.login = ScriptedService::Login::Clusters;
    QTest::mouseClick(loginDialog()->okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QCOMPARE(service->connectionsAccepted(), 3);
}

void TestMainWindow::noTeamAsksForInvitations()
{
    service->script.login = ScriptedService::Login::NoCluster;
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Login"));
    QCOMPARE(modals->seen().first().text,
             QStringLiteral("You are logged in, but you are not a member of any team. Please "
                            "contact your team administrator."));
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
    QVERIFY(service->receivedOf(MessageType::JOIN_CLUSTER).isEmpty());
    // Nothing to review: back to the login dialog.
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
}

void TestMainWindow::oneTeamJoinedWithoutDialog()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).first().getU32("cluster"), 7u);
    QVERIFY(modals->seen().isEmpty());
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Started"));
    QCOMPARE(statusLabel(3)->text(), QStringLiteral("Interface: test-lo [127.0.0.1]"));
    QCOMPARE(statusLabel(4)->text(), QStringLiteral("Service: 127.0.0.1:%1").arg(service->port()));
    QCOMPARE(statusLabel(0)->styleSheet(),
             QStringLiteral("QLabel { background-color: green; color: black; }"));
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
    auto *traffic = window->findChild<RadioTraffic *>();
    QVERIFY(traffic->isVisible());
    // The chart follows the View menu, in this view and in the next one.
    QVERIFY(!traffic->_chart->isVisible());
    auto *chart = window->findChild<QAction *>(QStringLiteral("actViewRateChart"));
    chart->trigger();
    QVERIFY(traffic->_chart->isVisible());
    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    // The same team again: the same view, its totals kept.
    QCOMPARE(window->findChildren<RadioTraffic *>(), QList<RadioTraffic *>{traffic});
    QVERIFY(traffic->_chart->isVisibleTo(window.get()));
}

void TestMainWindow::twoTeamsChoiceSurvivesReconnect()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    modals->setDialogHandler([](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"));
        if (list->count() != 2 || list->item(0)->text() != QStringLiteral("Red"))
            return false;
        list->setCurrentRow(1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    createWindow(loopbackOptions());
    logInAndJoin();
    QCOMPARE(modals->seen().size(), 1);
    QCOMPARE(modals->seen().first().title, QStringLiteral("Select Team"));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).first().getU32("cluster"), 9u);
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Blue")));

    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 9u);
    QCOMPARE(modals->seen().size(), 1);
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QCOMPARE(statusLabel(2)->text(), QStringLiteral("Team: Blue"));
}

void TestMainWindow::emptyTeamListJoinsNothing()
{
    service->script.teams = {};
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Login"));
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES));
    QVERIFY(service->receivedOf(MessageType::JOIN_CLUSTER).isEmpty());
}

void TestMainWindow::joinRefused_data()
{
    addRefusedJoinRows(true);
}

void TestMainWindow::joinRefused()
{
    QFETCH(int, join);
    QFETCH(QString, text);
    service->script.join = static_cast<ScriptedService::Join>(join);
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->seen().first().kind, QStringLiteral("warning"));
    QCOMPARE(modals->seen().first().title, QStringLiteral("Team"));
    QCOMPARE(modals->seen().first().text, text);
    QVERIFY(waitForWorkerStopped());
    QVERIFY(service->waitForNoConnection());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestMainWindow::refusedRejoinAsksForLogin_data()
{
    // A full team at a rejoin is retried (fullTeamAtRejoinRetriesWithOneBox).
    addRefusedJoinRows(false);
}

void TestMainWindow::refusedRejoinAsksForLogin()
{
    QFETCH(int, join);
    QFETCH(QString, text);
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    int choices = 0;
    modals->setDialogHandler([&choices](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        // Blue at the first login, Red at the next.
        dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"))
            ->setCurrentRow(choices++ == 0 ? 1 : 0);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    createWindow(loopbackOptions());
    logInAndJoin();
    service->script.join = static_cast<ScriptedService::Join>(join);
    service->dropConnections();
    QVERIFY(modals->waitForCount(2));
    QCOMPARE(modals->seen().at(1).title, QStringLiteral("Team"));
    QCOMPARE(modals->seen().at(1).text, text);
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForWorkerStopped());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    // No attempt at the backoff's next step (1 s after the refused one).
    QTest::qWait(1500);
    QCOMPARE(service->connectionsAccepted(), 2);
    QCOMPARE(count(QStringLiteral("Team")), 1);

    // A fresh login asks for the team again instead of rejoining the refused one.
    service->script.join = ScriptedService::Join::Radios;
    QTest::mouseClick(loginDialog()->okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 3));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QCOMPARE(modals->titles(), (QStringList{"Select Team", "Team", "Select Team"}));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
}

void TestMainWindow::fullTeamAtRejoinRetriesWithOneBox()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    service->script.join = ScriptedService::Join::Full;
    service->dropConnections();
    // At once, then 1 s later: two full answers, one box.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 3, 15000));
    auto *countdown = window->findChild<ReconnectCountdown *>();
    QVERIFY(waitUntil([&] {
        return countdown->isVisible() &&
               countdown->text().startsWith(QStringLiteral("Team full, retrying in "));
    }));
    QCOMPARE(modals->titles(), QStringList{"Team"});
    QCOMPARE(modals->seen().first().text,
             QStringLiteral("This team has reached its maximum number of connections."));
    QVERIFY(!loginDialog()->isVisible());

    service->script.join = ScriptedService::Join::Radios;
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 4, 15000));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QCOMPARE(modals->titles(), QStringList{"Team"});
}

void TestMainWindow::keepaliveSilenceReconnectsToSameTeam()
{
    service->script.answerKeepalive = false;
    createWindow(loopbackOptions());
    logInAndJoin();
    // Five unanswered keepalives, then the sixth tick ends the connection.
    QVERIFY(service->waitFor(MessageType::KEEPALIVE, 5));
    QVERIFY(service->waitForConnections(2, 15000));
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QVERIFY(modals->seen().isEmpty());
}

void TestMainWindow::dropReconnectsWithBackoff()
{
    createWindow(loopbackOptions());
    logInAndJoin();
    QSignalSpy statuses(worker(), &WorkerClient::status);
    service->stopListening();
    service->dropConnections();

    // Refused attempts: one at once, then 1 s and 2 s apart.
    QTest::qWait(3500);
    const int attempts = int(std::count_if(statuses.cbegin(), statuses.cend(), [](const auto &a) {
        return a.at(0).template value<WorkerClient::Status>() == WorkerClient::Connecting;
    }));
    QVERIFY2(attempts >= 2 && attempts <= 4, qPrintable(QString::number(attempts)));
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Disconnected"));

    QVERIFY(service->listen());
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2, 15000));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QVERIFY(modals->seen().isEmpty());
}

void TestMainWindow::forcedPasswordChangeRetriesAfterFailure()
{
    service->script.login = ScriptedService::Login::ChangePassword;
    service->script.failedPasswordChanges = 1;
    modals->setDialogHandler([](QWidget *dialog) {
        if (dialog->objectName() != QStringLiteral("ChangePassword"))
            return false;
        auto *current = dialog->findChild<QLineEdit *>(QStringLiteral("_leOldPW"));
        if (current->text() != QStringLiteral("Demo-pass1") || current->isEnabled())
            return false;
        dialog->findChild<QLineEdit *>(QStringLiteral("_leNewPW"))->setText(VALID_NEW_PASSWORD);
        dialog->findChild<QLineEdit *>(QStringLiteral("_leConfirmPW"))->setText(VALID_NEW_PASSWORD);
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QStringLiteral("pbOK")),
                                  &QPushButton::click, Qt::QueuedConnection);
        return true;
    });
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(service->waitFor(MessageType::CHANGE_PW, 2));
    QVERIFY(waitUntil([&] { return window->findChild<QDialog *>("ChangePassword") == nullptr; }));
    QTest::qWait(100);
    QVERIFY(modals->waitForCount(4));
    QCOMPARE(modals->titles(),
             (QStringList{"Password Change", "Failed", "Password Change", "Password Changed"}));
    QCOMPARE(modals->seen().at(1).kind, QStringLiteral("warning"));
    QCOMPARE(modals->seen().at(1).text,
             QStringLiteral("Password change failed: Password was used before."));
    QCOMPARE(modals->seen().at(3).text, QStringLiteral("Your password has been changed."));
}

void TestMainWindow::forcedPasswordChangeLogOut()
{
    service->script.login = ScriptedService::Login::ChangePassword;
    modals->setDialogHandler([](QWidget *dialog) {
        if (dialog->objectName() != QStringLiteral("ChangePassword"))
            return false;
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QStringLiteral("pbCancel")),
                                  &QPushButton::click, Qt::QueuedConnection);
        return true;
    });
    createWindow(loopbackOptions());
    logIn();
    QVERIFY(modals->waitForCount(1));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
    QVERIFY(waitForWorkerStopped());
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QCOMPARE(loginDialog()->focusWidget(), loginDialog()->_lePassword);
    // Nothing sent, no loop back into the dialog, no reconnection.
    QTest::qWait(1200);
    QCOMPARE(modals->titles(), QStringList{"Password Change"});
    QVERIFY(service->receivedOf(MessageType::CHANGE_PW).isEmpty());
    QCOMPARE(service->connectionsAccepted(), 1);
}

void TestMainWindow::answerBoxes_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<uint>("what");
    QTest::addColumn<QStringList>("expected"); // "kind|title|text" per box, in order

    const QString failed = QStringLiteral("critical|Failed|reason");
    const QString request = QStringLiteral("critical|Request Failed|reason");
    QTest::newRow("ack 12") << "ack" << 12u
                            << QStringList{"information|Success|Invitations rejected."};
    QTest::newRow("ack 27") << "ack" << 27u
                            << QStringList{"information|Success|User has been invited to the "
                                           "team."};
    QTest::newRow("ack 6") << "ack" << 6u << QStringList{};
    QTest::newRow("failed 11") << "failed" << 11u << QStringList{request};
    QTest::newRow("failed 12") << "failed" << 12u << QStringList{failed};
    QTest::newRow("failed 18") << "failed" << 18u << QStringList{failed, request};
    QTest::newRow("failed 19") << "failed" << 19u << QStringList{request};
    QTest::newRow("failed 20") << "failed" << 20u << QStringList{request};
    QTest::newRow("failed 21") << "failed" << 21u << QStringList{request};
    QTest::newRow("failed 22") << "failed" << 22u << QStringList{};
    QTest::newRow("failed 25") << "failed" << 25u << QStringList{failed};
    QTest::newRow("failed 26") << "failed" << 26u << QStringList{failed};
    QTest::newRow("failed 27") << "failed" << 27u << QStringList{failed};
    QTest::newRow("failed 6") << "failed" << 6u
                              << QStringList{"warning|Failed|Password change failed: reason"};
    QTest::newRow("not allowed")
        << "notAllowed" << 19u
        << QStringList{"warning|Error|Request rejected due to insufficient permissions."};
    QTest::newRow("admin") << "admin" << 0u
                           << QStringList{"warning|Error|This client cannot run this command."};
    QTest::newRow("message") << "message" << 0u << QStringList{"warning|Warning|reason"};
}

void TestMainWindow::answerBoxes()
{
    QFETCH(QString, signal);
    QFETCH(uint, what);
    QFETCH(QStringList, expected);
    createWindow(loopbackOptions());
    loginDialog()->hide();
    emitNotice(signal, what);
    QCOMPARE(boxes(), expected);
}

void TestMainWindow::emitNotice(const QString &signal, uint what)
{
    WorkerClient *client = worker();
    if (signal == QLatin1String("ack"))
        emit client->ack(what);
    else if (signal == QLatin1String("failed"))
        emit client->requestFailed(what, QStringLiteral("reason"));
    else if (signal == QLatin1String("notAllowed"))
        emit client->notAllowed(what);
    else if (signal == QLatin1String("admin"))
        emit client->admin();
    else if (signal == QLatin1String("noTeam"))
        emit client->authenticationNoCluster();
    else if (signal == QLatin1String("loginRefused"))
        emit client->authenticationFailed();
    else if (signal == QLatin1String("teamFull"))
        emit client->clusterFull();
    else if (signal == QLatin1String("invites"))
        emit client->clusterInvites({{8, "Blue"}});
    else if (signal == QLatin1String("changed"))
        emit client->changedPassword();
    else
        emit client->message(QStringLiteral("reason"));
}

void TestMainWindow::repeatsWhileOpenShowOneBox_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<uint>("what");
    QTest::addColumn<QStringList>("closed"); // "title|informative text", in closing order

    const QString more = QStringLiteral("|(20 more)");
    QTest::newRow("message") << "message" << 0u << QStringList{"Warning" + more};
    QTest::newRow("ack") << "ack" << 27u << QStringList{"Success" + more};
    QTest::newRow("failed 27") << "failed" << 27u << QStringList{"Failed" + more};
    QTest::newRow("failed 11") << "failed" << 11u << QStringList{"Request Failed" + more};
    // Two boxes of two kinds per notice: the second kind opens with the first
    // repeat, and once more for the first notice after its "Failed" box.
    QTest::newRow("failed 18") << "failed" << 18u
                               << QStringList{"Request Failed|(19 more)", "Failed" + more,
                                              "Request Failed|"};
    QTest::newRow("not allowed") << "notAllowed" << 19u << QStringList{"Error" + more};
    QTest::newRow("admin") << "admin" << 0u << QStringList{"Error" + more};
    QTest::newRow("no team") << "noTeam" << 0u << QStringList{"Login" + more};
    QTest::newRow("login refused") << "loginRefused" << 0u << QStringList{"Login" + more};
    QTest::newRow("join refused") << "teamFull" << 0u << QStringList{"Team" + more};
    QTest::newRow("invitations") << "invites" << 0u << QStringList{"Team Invitations" + more};
    QTest::newRow("password changed") << "changed" << 0u << QStringList{"Password Changed" + more};
}

// Twenty repeats queued as the worker's signals are, while the first box is
// open: they are counted in it, and no box of that kind opens meanwhile.
void TestMainWindow::repeatsWhileOpenShowOneBox()
{
    QFETCH(QString, signal);
    QFETCH(uint, what);
    QFETCH(QStringList, closed);
    modals.reset(); // boxes stay open here until every repeat is in
    createWindow(loopbackOptions());
    loginDialog()->hide();
    const int repeats = 20;
    int delivered = -1;
    QList<QPointer<QWidget>> seen;
    QStringList closedBoxes;
    int settledTicks = 0;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        QMessageBox *box = topBox();
        if (!box)
            return;
        if (!seen.contains(box)) {
            seen.append(box);
            if (delivered < 0) {
                delivered = 0;
                for (int i = 0; i < repeats; ++i)
                    QMetaObject::invokeMethod(
                        this,
                        [&, signal, what] {
                            ++delivered; // before: the notice may open a box of its own
                            emitNotice(signal, what);
                        },
                        Qt::QueuedConnection);
            }
            return;
        }
        // One tick more once all are in: the count shows after the burst.
        if (delivered < repeats || ++settledTicks < 2)
            return;
        settledTicks = 0;
        closedBoxes << box->windowTitle() + '|' + box->informativeText();
        QAbstractButton *button = box->button(QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
    });
    answerer.start(5);
    emitNotice(signal, what);
    QVERIFY(waitUntil([&] { return delivered == repeats && !topBox(); }));
    QCOMPARE(closedBoxes, closed);
}

// A service that answers with thousands of FUCK_YOU messages after the join:
// they are all delivered while the first box is open.
void TestMainWindow::notAllowedFloodShowsOneBox()
{
    modals.reset(); // the box is answered here, once every notice is in
    createWindow(loopbackOptions());
    logInAndJoin();
    const int flood = 8000;
    int delivered = 0;
    int mostOpen = 0;
    connect(worker(), &WorkerClient::notAllowed, this, [&] { ++delivered; });
    QStringList answered;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        mostOpen = std::max(mostOpen, ModalWatcher::openBoxes());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The first notice's own count comes after its box closes; the box
        // shows the count once a burst has been handled.
        if (!box || delivered < flood - 1 ||
            box->informativeText() != QStringLiteral("(%1 more)").arg(flood - 1))
            return;
        answered << box->windowTitle() + '|' + box->text() + '|' + box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    const qint64 residentBefore = residentKiB();
    Message notAllowed(code(MessageType::FUCK_YOU));
    notAllowed.setU32("what", code(MessageType::CLUSTER_USERS));
    for (int i = 0; i < flood; ++i)
        service->send(notAllowed);
    QVERIFY(
        waitUntil([&] { return delivered == flood && !QApplication::activeModalWidget(); }, 60000));
    const qint64 growthKiB = residentKiB() - residentBefore;
    qInfo("%d notices, at most %d boxes open, resident set grew by %lld KiB", delivered, mostOpen,
          growthKiB);
    QCOMPARE(answered, QStringList{"Error|Request rejected due to insufficient permissions.|"
                                   "(7999 more)"});
    QCOMPARE(mostOpen, 1);
    QVERIFY(growthKiB < 32 * 1024);
}

void TestMainWindow::invitationsAcceptedAndRejected_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("text");
    QTest::newRow("accepted") << true << QStringLiteral("Invitations accepted.");
    QTest::newRow("rejected") << false << QStringLiteral("Invitations rejected.");
}

void TestMainWindow::invitationsAcceptedAndRejected()
{
    QFETCH(bool, accept);
    QFETCH(QString, text);
    service->script.invites = {{11, "Green"}};
    modals->queueBoxAnswer(QMessageBox::Yes);
    modals->setDialogHandler(answerInvitations(accept));
    createWindow(loopbackOptions());
    logInAndJoin();
    QVERIFY(service->waitFor(MessageType::CLUSTER_INVITES_ACT));
    QCOMPARE(service->receivedOf(MessageType::CLUSTER_INVITES_ACT).first().getI8("act"),
             int8_t(accept ? 1 : 0));
    QVERIFY(modals->waitForCount(3));
    QCOMPARE(modals->titles(), (QStringList{"Team Invitations", "Select Team", "Success"}));
    QCOMPARE(boxes().first(),
             QStringLiteral("question|Team Invitations|You have pending team invitations. Do you "
                            "want to review them?"));
    QCOMPARE(modals->seen().last().text, text);
}

void TestMainWindow::telemetryRelayedAfterJoin()
{
    QUdpSocket radio;
    QVERIFY(radio.bind(QHostAddress::LocalHost, udpBase + 101));
    createWindow(loopbackOptions());
    logInAndJoin();
    Message telemetry(code(MessageType::TELEMETRY));
    telemetry.setI32("radio", 101);
    telemetry.setString("data", std::string("\x01\x02payload", 9));
    service->send(telemetry);
    QVERIFY(waitUntil([&] { return radio.hasPendingDatagrams(); }));
    QByteArray datagram(int(radio.pendingDatagramSize()), 0);
    radio.readDatagram(datagram.data(), datagram.size());
    QCOMPARE(datagram, QByteArray("\x01\x02payload", 9));
    // The status follows the counters, at the traffic view's tick.
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Transmitting")));
}

void TestMainWindow::senderPortInUseShowsReason()
{
    // Another program (a second client, say) holds the sender's port.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, udpBase, QAbstractSocket::DontShareAddress));
    createWindow(loopbackOptions());
    logInAndJoin();
    const QString reason =
        QStringLiteral("UDP: Down \u2014 port %1 on test-lo in use").arg(udpBase);
    QVERIFY(waitForLabel(1, reason));
    // Telemetry that cannot be re-sent keeps the reason in view.
    Message telemetry(code(MessageType::TELEMETRY));
    telemetry.setI32("radio", 101);
    telemetry.setString("data", std::string("payload"));
    service->send(telemetry);
    QTest::qWait(200);
    QCOMPARE(statusLabel(1)->text(), reason);
}

void TestMainWindow::adminReconnectKeepsViewAndConnections()
{
    service->script.level = 1;
    createWindow(loopbackOptions());
    logInAndJoin();
    auto *team = window->findChild<QMenu *>(QStringLiteral("menuCluster"));
    QVERIFY(team->menuAction()->isVisible());
    auto *users = window->findChild<QAction *>(QStringLiteral("actClusterUsers"));
    users->trigger();
    auto *adminView = window->findChild<ClusterAdmin *>();
    QVERIFY(adminView && adminView->isVisible());
    const QPointer<RadioTraffic> first = window->findChild<RadioTraffic *>();

    service->dropConnections();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(0, QStringLiteral("Connected")));
    QCOMPARE(window->findChildren<RadioTraffic *>(), QList<RadioTraffic *>{first.data()});
    QVERIFY(team->menuAction()->isVisible());
    // The traffic view waits behind the users view until the toggle.
    QCoreApplication::processEvents();
    auto *traffic = window->findChild<RadioTraffic *>();
    QVERIFY(adminView->isVisible());
    QVERIFY(!traffic->isVisible());
    users->trigger();
    QVERIFY(!adminView->isVisible());
    QVERIFY(traffic->isVisible());
    emit worker()->clusterUserExists(QStringLiteral("eve@example.org"), -1);
    QCOMPARE(modals->titles(), QStringList{"Already in the Team"});
}

void TestMainWindow::teamCommandBoxes_data()
{
    QTest::addColumn<int32_t>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("already in the team")
        << -1
        << QStringList{"information|Already in the Team|This account is already a member of "
                       "this team."};
    QTest::newRow("no such user, not registered")
        << 0
        << QStringList{"question|No Such User|No account uses this email address. Do you "
                       "want to register one?"};
}

void TestMainWindow::teamCommandBoxes()
{
    QFETCH(int32_t, id);
    QFETCH(QStringList, expected);
    service->script.level = 1;
    modals->setBoxAnswer(QMessageBox::No);
    createWindow(loopbackOptions());
    logInAndJoin();
    emit worker()->clusterUserExists(QStringLiteral("eve@example.org"), id);
    QCOMPARE(boxes(), expected);
    QVERIFY(!window->findChild<QDialog *>(QStringLiteral("UserEdit")));
}

void TestMainWindow::outOfDateServiceVersion()
{
    createWindow(loopbackOptions());
    loginDialog()->hide();
    emit worker()->error(WorkerClient::tr("Client is out of date. Please download the latest "
                                          "version on ") +
                         QStringLiteral("https://dl.example.org"));
    QCOMPARE(modals->titles(), QStringList{"Out of Date"});
    QCOMPARE(modals->seen().first().text,
             QStringLiteral("The client software is out of date. Please update the client."));
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Client is out of date"));
    QCOMPARE(statusLabel(0)->styleSheet(),
             QStringLiteral("QLabel { background-color: violet; color: white; }"));
    emit worker()->status(WorkerClient::Disconnected);
    QCOMPARE(statusLabel(0)->text(), QStringLiteral("Client is out of date"));
}

void TestMainWindow::noUsableInterface()
{
    MainWindow::Options options = loopbackOptions();
    options.hostInterfaces = QList<HostInterface>{{"lo", true, {QHostAddress("127.0.0.1")}}};
    createWindow(options);
    QCOMPARE(loginDialog()->interfaceIndex(), -1);
    QVERIFY(!loginDialog()->_cmbIfaces->placeholderText().isEmpty());
    logInAndJoin(true);
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Down")));
    QVERIFY(statusLabel(3)->text().isEmpty());
    QVERIFY(modals->seen().isEmpty());
}

void TestMainWindow::logOutReturnsToLoginDialog()
{
    service->script.level = 1;
    createWindow(loopbackOptions());
    auto *logOut = window->findChild<QAction *>(QStringLiteral("actFileLogOut"));
    QVERIFY(!logOut->isEnabled());
    logInAndJoin();
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Started")));
    QVERIFY(logOut->isEnabled());
    logOut->trigger();
    QVERIFY(loginDialog()->isVisible());
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    // Enter alone does not log the same user in again.
    QVERIFY(loginDialog()->password().isEmpty());
    QVERIFY(!loginDialog()->okButton->isEnabled());
    QCOMPARE(loginDialog()->focusWidget(), loginDialog()->_lePassword);
    QVERIFY(waitForWorkerStopped());
    QVERIFY(service->waitForNoConnection());
    QVERIFY(waitForLabel(0, QStringLiteral("Disconnected")));
    QCOMPARE(statusLabel(1)->text(), QStringLiteral("UDP: Offline"));
    QVERIFY(statusLabel(2)->text().isEmpty());
    QVERIFY(statusLabel(2)->isHidden());
    QVERIFY(!window->findChild<QMenu *>(QStringLiteral("menuCluster"))->menuAction()->isVisible());
    QVERIFY(!logOut->isEnabled());
    // No reconnection after a log out.
    QTest::qWait(1500);
    QCOMPARE(service->connectionsAccepted(), 1);

    // The next login starts a session of its own, sender included.
    loginDialog()->_lePassword->setText(QStringLiteral("Demo-pass1"));
    QTest::mouseClick(loginDialog()->okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QVERIFY(waitForLabel(1, QStringLiteral("UDP: Started")));
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    QVERIFY(modals->seen().isEmpty());
}

void TestMainWindow::rememberedChoicesRoundTrip()
{
    qputenv(Settings::TELEMETRY_SERVER_ENV, "/bin/true");
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    int preselectedRow = -1;
    modals->setDialogHandler([&preselectedRow](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"));
        preselectedRow = list->currentRow();
        list->setCurrentRow(1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    MainWindow::Options options = loopbackOptions();
    options.hostInterfaces = QList<HostInterface>{{"test-a", false, {QHostAddress("127.0.0.2")}},
                                                  {"test-lo", false, {QHostAddress("127.0.0.1")}}};
    createWindow(options);
    loginDialog()->_cmbIfaces->setCurrentIndex(1);
    logInAndJoin(true);
    QCOMPARE(preselectedRow, 0);
    window->resize(800, 500);
    auto *table = window->findChild<RadioTraffic *>()->findChild<QTreeView *>();
    table->header()->resizeSection(0, 150);
    table->sortByColumn(1, Qt::DescendingOrder);
    window->close();
    window.reset();

    // The next run starts where this one ended.
    createWindow(options);
    QCOMPARE(loginDialog()->username(), QStringLiteral("Ada@Example.org"));
    QVERIFY(loginDialog()->password().isEmpty());
    QCOMPARE(loginDialog()->focusWidget(), loginDialog()->_lePassword);
    QCOMPARE(loginDialog()->interfaceIndex(), 1);
    QVERIFY(loginDialog()->shouldOpenServer());
    QCOMPARE(window->size(), QSize(800, 500));
    loginDialog()->_chkQ7->setChecked(false);
    loginDialog()->_lePassword->setText(QStringLiteral("Demo-pass1"));
    QTest::mouseClick(loginDialog()->okButton, Qt::LeftButton);
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    QCOMPARE(preselectedRow, 1);
    QVERIFY(waitUntil([&] { return window->findChild<RadioTraffic *>() != nullptr; }));
    table = window->findChild<RadioTraffic *>()->findChild<QTreeView *>();
    QCOMPARE(table->header()->sectionSize(0), 150);
    QCOMPARE(table->header()->sortIndicatorSection(), 1);
    QCOMPARE(table->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    QFile file(config->filePath(QStringLiteral("settings.ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Demo-pass1"));
}

void TestMainWindow::reconnectionShownAndNotified()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    TrayIcon *tray = window->systemTrayIcon();
    QSignalSpy notified(tray, &TrayIcon::notified);
    const QPointer<RadioTraffic> traffic = window->findChild<RadioTraffic *>();
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());

    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return !notified.isEmpty(); }));
    QCOMPARE(notified.first().at(0).toString(), QStringLiteral("Connection lost"));
    // After the attempt at once, the countdown to the next one.
    auto *countdown = window->findChild<ReconnectCountdown *>();
    QVERIFY(waitUntil([&] {
        return countdown->isVisibleTo(window.get()) &&
               countdown->text().startsWith(QStringLiteral("Reconnecting in "));
    }));
    auto *retry = countdown->findChild<QToolButton *>();
    QVERIFY(retry->toolTip().startsWith(QStringLiteral("Attempt ")));
    QCOMPARE(tray->state(), TrayIcon::State::Reconnecting);
    QVERIFY(tray->toolTip().contains(QStringLiteral("Reconnect")));

    // Retry now does not wait for the countdown.
    QVERIFY(service->listen());
    const int before = service->connectionsAccepted();
    retry->click();
    QVERIFY(service->waitForConnections(before + 1, 900));
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QVERIFY(!countdown->isVisibleTo(window.get()));
    QVERIFY(waitUntil([&] { return notified.size() == 2; }));
    QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("Connected again"));
    QCOMPARE(notified.at(1).at(1).toString(), QStringLiteral("Team: Red"));
    // The same team: the traffic view and its totals stay.
    QVERIFY(traffic);
    QCOMPARE(window->findChildren<RadioTraffic *>().size(), 1);
}

void TestMainWindow::finalRefusalNotifiedWhileHidden()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    logInAndJoin();
    QSignalSpy notified(window->systemTrayIcon(), &TrayIcon::notified);
    window->showMinimized();
    service->script.login = ScriptedService::Login::Goodbye;
    service->dropConnections();
    QVERIFY(modals->waitForCount(1));
    QCOMPARE(modals->titles(), QStringList{"Login"});
    QStringList titles;
    for (const QList<QVariant> &args : notified)
        titles.append(args.at(0).toString());
    QCOMPARE(titles, (QStringList{"Connection lost", "Session ended"}));
    QVERIFY(waitUntil([&] { return loginDialog()->isVisible(); }));
}

void TestMainWindow::switchTeamChoosesAnother()
{
    service->script.teams = {{7, "Red"}, {9, "Blue"}};
    QList<int> preselected;
    modals->setDialogHandler([&preselected](QWidget *dialog) {
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstClusters"));
        preselected.append(list->currentRow());
        // Blue first, Red at the switch.
        list->setCurrentRow(preselected.size() == 1 ? 1 : 0);
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    createWindow(loopbackOptions());
    logInAndJoin();
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Blue")));
    auto *team = window->findChild<QMenu *>(QStringLiteral("menuCluster"));
    auto *switchTeam = window->findChild<QAction *>(QStringLiteral("actClusterSwitchTeam"));
    QVERIFY(team->menuAction()->isVisible());
    QVERIFY(switchTeam->isVisible());
    QCOMPARE(switchTeam->text(), QStringLiteral("&Switch Team..."));
    // Not an administrator: only the switch.
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("actClusterUsers"))->isVisible());
    const QPointer<RadioTraffic> blueTraffic = window->findChild<RadioTraffic *>();

    switchTeam->trigger();
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER, 2));
    const int connections = service->connectionsAccepted();
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).last().getU32("cluster"), 7u);
    QVERIFY(waitForLabel(2, QStringLiteral("Team: Red")));
    QCOMPARE(preselected, (QList<int>{0, 1}));
    // A new team, a new traffic view; the sender went on running.
    QVERIFY(waitUntil([&] { return !blueTraffic; }));
    QCOMPARE(window->findChildren<RadioTraffic *>().size(), 1);
    QCOMPARE(modals->titles(), (QStringList{"Select Team", "Select Team"}));
    QCOMPARE(RememberedChoices().team(), 7);

    // The current team chosen: the connection stays.
    switchTeam->trigger();
    QCOMPARE(preselected, (QList<int>{0, 1, 0}));
    QTest::qWait(300);
    QCOMPARE(service->receivedOf(MessageType::JOIN_CLUSTER).size(), 2);
    QCOMPARE(service->connectionsAccepted(), connections);
    QCOMPARE(statusLabel(2)->text(), QStringLiteral("Team: Red"));
}

void TestMainWindow::closeHidesToTrayAndRestores()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    TrayIcon *tray = window->systemTrayIcon();
    // There from the start, not only while the window is hidden.
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QStringLiteral("Korvane Vantix\nOffline"));
    QCOMPARE(menuTexts(tray->contextMenu()),
             (QStringList{"Hide", "Offline", "Switch Team...", "Log Out", "Quit"}));
    QVERIFY(!menuAction(tray->contextMenu(), QStringLiteral("Switch Team..."))->isVisible());
    loginDialog()->hide();
    window->move(123, 77);
    const QPoint placed = window->pos();
    closeLikeTheUser(window.get());
    QVERIFY(!window->isVisible());
    QCOMPARE(tray->contextMenu()->actions().first()->text(), QStringLiteral("Show"));
    window->move(0, 0);
    emit tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), placed);
    QCOMPARE(window->systemTrayIcon(), tray);
    // The menu's Show/Hide does the same as a click.
    tray->contextMenu()->actions().first()->trigger();
    QVERIFY(!window->isVisible());
    tray->contextMenu()->actions().first()->trigger();
    QVERIFY(window->isVisible());
}

void TestMainWindow::trayFollowsTheSession()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    TrayIcon *tray = window->systemTrayIcon();
    QAction *logOut = menuAction(tray->contextMenu(), QStringLiteral("Log Out"));
    QVERIFY(!logOut->isEnabled());
    logInAndJoin();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Connected; }));
    QCOMPARE(tray->toolTip(), QStringLiteral("Korvane Vantix\nConnected: Red"));
    QVERIFY(logOut->isEnabled());

    service->stopListening();
    service->dropConnections();
    QVERIFY(waitUntil([&] { return tray->state() == TrayIcon::State::Reconnecting; }));
    QVERIFY(tray->toolTip().startsWith(QStringLiteral("Korvane Vantix\nReconnecting")));

    logOut->trigger();
    QCOMPARE(tray->state(), TrayIcon::State::Offline);
    QVERIFY(loginDialog()->isVisible());
    QVERIFY(loginDialog()->password().isEmpty());
}

void TestMainWindow::trayQuitEndsProgramFromLoginDialog()
{
    MainWindow::Options options = loopbackOptions();
    options.systemTray = true;
    createWindow(options);
    QTimer::singleShot(0, window.get(), [&] {
        menuAction(window->systemTrayIcon()->contextMenu(), QStringLiteral("Quit"))->trigger();
    });
    QTimer guard; // ends with the test, so it cannot fire into a later one
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // The visible login dialog does not keep the program running.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!loginDialog()->isVisible());
    QVERIFY(!window->isVisible());
}

void TestMainWindow::closeWithoutTrayAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("minimise") << int(QMessageBox::Ok) << true << true;
    QTest::newRow("quit") << int(QMessageBox::Close) << false << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << true << false;
}

void TestMainWindow::closeWithoutTrayAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, visible);
    QFETCH(bool, minimised);
    MainWindow::Options options = loopbackOptions();
    options.systemTray = false;
    modals->setBoxAnswer(QMessageBox::StandardButton(answer));
    createWindow(options);
    logInAndJoin();
    closeLikeTheUser(window.get());
    QCOMPARE(boxes(), QStringList{"question|Korvane Vantix|Quit Korvane Vantix, or keep it running "
                                  "minimised?"});
    QCOMPARE(window->isVisible(), visible);
    QCOMPARE(window->isMinimized(), minimised);
    QVERIFY(!window->systemTrayIcon());
}

void TestMainWindow::quitStopsThreadsAndKeepsServerFile()
{
    QTemporaryDir workDir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir.path()));
    qputenv(Settings::TELEMETRY_SERVER_ENV, "/bin/true");
    createWindow(loopbackOptions());
    logInAndJoin(true);
    // In the program's cache folder, never in the working directory.
    QVERIFY(QDir(workDir.path()).entryList({"*.q7cfg"}).isEmpty());
    const QDir dir(config->appCacheDir());
    QCOMPARE(dir.entryList({"*.q7cfg"}).size(), 1);
    QVERIFY(modals->seen().isEmpty());

    QSignalSpy workerDone(worker(), &QThread::finished);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
    // Destroying a running thread would abort; the destructor must stop both.
    window.reset();
    QCOMPARE(workerDone.size(), 1);
    // The detached server may read it again: it stays at its one place.
    QCOMPARE(dir.entryList({"*.q7cfg"}), QStringList{"telemetry-server.q7cfg"});
    QDir::setCurrent(previous);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
