#pragma once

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
#include "Session.h"
#include "Settings.h"
#include "Socket.h"
#include "StatusColours.h"
#include "TempConfigDir.h"
#include "TrayIcon.h"
#include "WaitUntil.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

namespace kv::test {

class ManualClock;

constexpr int SHORT_KEEPALIVE_MS = 40;
const QString VALID_NEW_PASSWORD = QStringLiteral("New-pass9");

// The close a title bar's button makes, as opposed to the window's own close().
void closeLikeTheUser(QWidget *window);

// The join refusals and their box texts; the full team only with full.
void addRefusedJoinRows(bool full);

// A UDP base port whose radio ports 101 and 102 lie within range and are free.
uint16_t freeUdpBase();

// The texts of the menu's entries, separators left out.
QStringList menuTexts(const QMenu *menu);

// The menu's entry with this text, or null.
QAction *menuAction(const QMenu *menu, const QString &text);

// Accepts or rejects the invitations' review.
ModalWatcher::DialogHandler answerInvitations(bool accept);

// The box to answer: the active modal one, else the last one shown (a
// refusal's box may sit under the login dialog).
QMessageBox *topBox();

// The widget as it shows on the screen is drawn in the pair's colours: its
// background throughout, the text in the text colour.
bool showsColours(QWidget *widget, const ColourPair &colours);

// The process's resident set in KiB, 0 where /proc is not there.
qint64 residentKiB();

// The window against a scripted service on loopback, built fresh for each
// test, with a modal watcher that answers its boxes.
class WindowFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    void createWindow(MainWindow::Options options = {});
    MainWindow::Options loopbackOptions() const;
    LoginDialog *loginDialog() const { return window->findChild<LoginDialog *>(); }
    Session *session() const { return window->findChild<Session *>(); }
    // Nothing restarts the connection by itself: the session has ended, or its
    // connection ended before a join.
    bool sessionAtRest() const;
    // Waits until the session, on clock, schedules an attempt, and moves the
    // clock to it.
    bool advanceToNextAttempt(ManualClock &clock);
    QLabel *statusLabel(int index) const;
    void logIn(bool openServer = false);
    // Logs in and waits until the window has joined the team of the script.
    void logInAndJoin(bool openServer = false);
    bool waitForLabel(int index, const QString &text);
    // The connection of the session's run has ended and its thread with it.
    bool waitForRunEnded();
    int count(const QString &title) const;
    // "kind|title|text" of each box seen, in order.
    QStringList boxes() const;

    std::unique_ptr<TempConfigDir> config;
    std::unique_ptr<ScriptedService> service;
    std::unique_ptr<ModalWatcher> modals;
    std::unique_ptr<MainWindow> window;
    uint16_t udpBase = 0;
};

} // namespace kv::test
