/*
 * Gives the main window tests a fresh loopback world and the helpers to act on it. init() starts a
 * scripted service, publishes its address in the environment and finds a UDP base port; a test
 * then calls createWindow(), usually with loopbackOptions(), and cleanup() takes everything down
 * again. The helpers that look into the window or its session need createWindow() first. Changes
 * that come through the event loop are awaited with waitUntil() instead of fixed delays.
 */
#include "WindowFixture.h"
#include "LoginForm.h"
#include "ManualClock.h"

namespace kv::test {

// A close() from the program makes an event that is not spontaneous; setting the flag lets a close
// handler take this one for the window system's. The cast to QObject is needed because event() is
// public there but protected in QWidget.
void closeLikeTheUser(QWidget *window)
{
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    // sendEvent() would clear the flag; the handler gets the event directly.
    static_cast<QObject *>(window)->event(&event);
}

void addRefusedJoinRows(bool full)
{
    // The enumerator travels as a plain int, so a test has to cast it back to
    // ScriptedService::Join.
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

uint16_t freeUdpBase()
{
    // Port 0 lets the system choose a free port. An unsuitable choice is dropped and another one
    // drawn, up to 50 times.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, 0))
            continue;
        const uint16_t base = probe.localPort();
        // Radio ports are the base plus the radio's number, so the base must leave room below
        // 65536.
        if (base > 60000)
            continue;
        QUdpSocket radio;
        // The probe still holds the base here, so both ports are free at the same moment. Both
        // sockets close on return and release them.
        if (radio.bind(QHostAddress::LocalHost, base + 101))
            return base;
    }
    // 0 means that no base was found; init() fails the test on it.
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
    // The text must match in full, with the ampersand of its shortcut and any ellipsis; of equal
    // entries the first is returned.
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

ModalWatcher::DialogHandler answerInvitations(bool accept)
{
    // accept is captured by value because the handler outlives this call.
    return [accept](QWidget *dialog) {
        // False leaves other dialogs unclaimed, so this handler answers nothing but the
        // invitations.
        if (!qobject_cast<ClusterSelectionDialog *>(dialog))
            return false;
        const char *button = accept ? "pbAccept" : "pbCancel";
        // The click is queued, so the handler has returned before the dialog closes.
        QMetaObject::invokeMethod(dialog->findChild<QPushButton *>(QLatin1String(button)),
                                  &QPushButton::click, Qt::QueuedConnection);
        return true;
    };
}

QMessageBox *topBox()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return box;
    QMessageBox *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // A closed box can still be among the top-level widgets until it is deleted; the
        // visibility check leaves it out.
        if (box && box->isVisible())
            found = box;
    }
    return found;
}

bool showsColours(QWidget *widget, const ColourPair &colours)
{
    const QImage image = widget->grab().toImage();
    if (image.isNull())
        return false;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    // The four corners stand for the background: one of another colour is enough to fail.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        if (image.pixelColor(corner) != colours.background)
            return false;
    }
    for (int y = 0; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            // One exact match suffices. Smoothed glyph edges are blends of both colours and do not
            // count.
            if (image.pixelColor(x, y) == colours.text)
                return true;
        }
    }
    return false;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        // From "VmRSS:  1234 kB", mid(6) cuts the label, trimming drops the blanks, and the first
        // word left is 1234.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void WindowFixture::initTestCase()
{
    // Loopback only: no system proxy look-up (and no thread of its own for it).
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

void WindowFixture::init()
{
    config = std::make_unique<TempConfigDir>();
    QVERIFY(config->isValid());
    service = std::make_unique<ScriptedService>();
    QVERIFY(service->listen());
    // The address is in the environment before a test creates its window. A QVERIFY that fails in
    // init() keeps the test function from running.
    qputenv(Settings::SERVICE_HOST_ENV, "127.0.0.1");
    qputenv(Settings::SERVICE_PORT_ENV, QByteArray::number(service->port()));
    modals = std::make_unique<ModalWatcher>();
    udpBase = freeUdpBase();
    QVERIFY(udpBase != 0);
}

void WindowFixture::cleanup()
{
    // The window goes first, while the service, the watcher and the configuration it works with
    // still exist.
    window.reset();
    modals.reset();
    service.reset();
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    // init() does not set this one; it is cleared so that a test that does cannot affect the next.
    qunsetenv(Settings::TELEMETRY_SERVER_ENV);
    config.reset();
}

MainWindow::Options WindowFixture::loopbackOptions() const
{
    MainWindow::Options options;
    options.keepaliveInterval = SHORT_KEEPALIVE_MS;
    options.hostInterfaces = QList<HostInterface>{{"test-lo", false, {QHostAddress("127.0.0.1")}}};
    options.udpBasePort = udpBase;
    return options;
}

void WindowFixture::createWindow(MainWindow::Options options)
{
    // On a second call the new window is built before the old one is destroyed.
    window = std::make_unique<MainWindow>(options);
    window->show();
}

QLabel *WindowFixture::statusLabel(int index) const
{
    // Direct children only, so that labels inside other widgets of the bar do not shift the
    // indexes.
    const QList<QLabel *> labels =
        window->statusBar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return index < labels.size() ? labels[index] : nullptr;
}

bool WindowFixture::waitForLabel(int index, const QString &text)
{
    // The label is looked up again on each poll, and a missing one counts as not yet there.
    return waitUntil([&] { return statusLabel(index) && statusLabel(index)->text() == text; });
}

bool WindowFixture::sessionAtRest() const
{
    const SessionState &state = session()->state();
    return state.ended() || state.phase == SessionState::Phase::Disconnected;
}

bool WindowFixture::advanceToNextAttempt(ManualClock &clock)
{
    // A positive remainder means that an attempt is scheduled. The clock must be the one handed to
    // the window in its options, or advancing it moves nothing.
    if (!waitUntil([&] { return session()->reconnectRemainingMs() > 0; }))
        return false;
    clock.advance(session()->reconnectRemainingMs());
    return true;
}

bool WindowFixture::waitForRunEnded()
{
    return waitUntil([&] { return !session()->isConnected(); });
}

int WindowFixture::count(const QString &title) const
{
    return int(modals->titles().count(title));
}

QStringList WindowFixture::boxes() const
{
    QStringList result;
    for (const SeenModal &box : modals->seen())
        result.append(box.kind + '|' + box.title + '|' + box.text);
    return result;
}

void WindowFixture::logIn(bool openServer)
{
    LoginDialog *dialog = loginDialog();
    loginForm(*dialog)._leUsername->setText(QStringLiteral("Ada@Example.org"));
    loginForm(*dialog)._lePassword->setText(QStringLiteral("Demo-pass1"));
    loginForm(*dialog)._chkQ7->setChecked(openServer);
    // Nothing is waited for after the click; the caller waits for what it needs.
    QTest::mouseClick(loginForm(*dialog).okButton, Qt::LeftButton);
}

void WindowFixture::logInAndJoin(bool openServer)
{
    logIn(openServer);
    // A failed QVERIFY leaves this helper, not the test that called it, which then runs on with
    // the failure recorded.
    QVERIFY(service->waitFor(MessageType::JOIN_CLUSTER));
    QVERIFY(waitUntil([&] { return window->findChild<RadioTraffic *>() != nullptr; }));
}

} // namespace kv::test
