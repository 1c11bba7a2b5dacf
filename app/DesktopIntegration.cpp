/*
 * Ties the main window to the system tray and tells the user about events while the window is out
 * of sight. Session changes reach onState(), which compares them with the last state seen, sends a
 * notification if one is due and calls updateTray() to redraw the icon and its menu. Closing,
 * hiding and showing the window go through here as well, while logging out, switching teams and
 * quitting are passed on as signals. Silent radios are listed in the tray and announced in
 * batches. Without a tray, _tray stays unset: closing asks a question instead, and notifications
 * are dropped.
 */
#include "DesktopIntegration.h"

#include "LoginDialog.h"
#include "ReconnectCountdown.h"
#include "ServiceProfile.h"
#include "Session.h"
#include "TrayIcon.h"

#include <QAction>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace kv {

using Phase = SessionState::Phase;
using Reason = SessionState::Reason;

namespace {

// A full team counts as a drop, so it gives the same lost and restored notices.
bool isDrop(const SessionState &state)
{
    return state.reason == Reason::Dropped || state.reason == Reason::TeamFull;
}

} // namespace

DesktopIntegration::DesktopIntegration(QMainWindow &window, Session &session,
                                       LoginDialog &loginDialog, QAction &logOut, bool systemTray)
    : QObject(&window), _window(window), _session(session), _loginDialog(loginDialog),
      _logOut(logOut)
{
    // Single shot because updateTray() works out a new interval each time it runs.
    _countdownTick.setSingleShot(true);
    connect(&_countdownTick, &QTimer::timeout, this, &DesktopIntegration::updateTray);
    if (systemTray) {
        _tray = new TrayIcon(this);
        connect(_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // The context menu opens by itself; a click shows or hides the window.
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        toggleWindow();
                });
        connect(_tray, &TrayIcon::showHideRequested, this, &DesktopIntegration::toggleWindow);
        connect(_tray, &TrayIcon::logOutRequested, this, &DesktopIntegration::logOutRequested);
        connect(_tray, &TrayIcon::switchTeamRequested, this,
                &DesktopIntegration::switchTeamRequested);
        connect(_tray, &TrayIcon::retryRequested, &session, &Session::retryNow);
        connect(_tray, &TrayIcon::quitRequested, this, &DesktopIntegration::quitRequested);
        _tray->show();
    }
    connect(&session, &Session::stateChanged, this, &DesktopIntegration::onState);
    // Sets the icon and the Log Out action from the session's present state, without waiting for
    // its first change.
    updateTray();
}

void DesktopIntegration::onState(const SessionState &state)
{
    // _shown still holds the previous state here, and the branches detect transitions by comparing
    // the two. At most one notice results: leaving Joined through a drop, joining straight from a
    // state marked as a drop, or the session ending after it had been joined.
    const bool wasJoined = _shown.phase == Phase::Joined;
    if (wasJoined && state.phase != Phase::Joined && !state.ended() && isDrop(state))
        notifyWhileHidden(
            tr("Connection lost"),
            tr("Reconnecting to %1.")
                .arg(serviceAddressText(_session.serviceHost(), _session.servicePort())));
    else if (state.phase == Phase::Joined && isDrop(_shown))
        notifyWhileHidden(tr("Connected again"), tr("Team: %1").arg(_session.teamName()));
    else if (state.ended() && !_shown.ended() && state.joinedOnce)
        notifyWhileHidden(tr("Session ended"),
                          tr("The service refused the session. Log in again to go on."));
    // Must come after the comparisons above, which would otherwise see no transition.
    _shown = state;
    updateTray();
}

void DesktopIntegration::updateTray()
{
    const SessionState &state = _session.state();
    const bool joined = state.phase == Phase::Joined;
    // An attempt counts as reconnecting only after a first join; before that the tray says
    // "Connecting...".
    const bool reconnecting = state.joinedOnce && !state.ended() && !joined;
    // Also true while joined, so Log Out is enabled in every phase but Disconnected until the
    // session ends.
    const bool connecting = !state.ended() && state.phase != Phase::Disconnected;
    // Set before the tray check, since this action exists with or without a tray.
    _logOut.setEnabled(connecting);
    if (!_tray)
        return;
    _tray->setLogOutEnabled(connecting);
    const qint64 remainingMs = _session.reconnectRemainingMs();
    // The countdown is shown while an attempt is scheduled.
    _tray->setRetryVisible(remainingMs >= 0);
    // Wakes just past the next whole second: with 4300 ms left the timer runs 301 ms, and the next
    // pass finds about 3999 ms. That keeps the text in step with the seconds even if a tick comes
    // late. At 0 or below there is nothing left to count.
    if (remainingMs > 0)
        _countdownTick.start(int(remainingMs % 1000) + 1);
    else
        _countdownTick.stop();
    // The order matters: joined is tested first because connecting is true then as well, and
    // reconnecting comes before connecting for the same reason.
    if (joined) {
        _tray->setState(TrayIcon::State::Connected, tr("Connected: %1").arg(_session.teamName()));
    } else if (reconnecting) {
        _tray->setState(TrayIcon::State::Reconnecting,
                        remainingMs < 0 ? tr("Reconnecting...")
                                        : ReconnectCountdown::textFor(
                                              remainingMs, state.reason == Reason::TeamFull));
    } else if (connecting) {
        _tray->setState(TrayIcon::State::Connecting, tr("Connecting..."));
    } else {
        _tray->setState(TrayIcon::State::Offline, tr("Offline"));
    }
}

void DesktopIntegration::notifyWhileHidden(const QString &title, const QString &text)
{
    // A visible, unminimised window already shows the news, so no notification is sent.
    if (_tray && (!_window.isVisible() || _window.isMinimized()))
        _tray->notify(title, text);
}

void DesktopIntegration::closeRequested()
{
    if (!_tray) {
        askQuitOrMinimise();
        return;
    }
    // Done at each close; only the notice below is limited to the first.
    hideToTray();
    // Once a run: the window is gone, the program is not.
    if (_toldStillRunning)
        return;
    _toldStillRunning = true;
    _tray->notify(tr("Korvane Vantix is still running"),
                  tr("It keeps relaying from the system tray. To quit, choose Quit in the tray "
                     "icon's menu or File > Quit."));
}

void DesktopIntegration::askQuitOrMinimise()
{
    auto *box =
        new QMessageBox(QMessageBox::Question, tr("Korvane Vantix"),
                        tr("Quit Korvane Vantix, or keep it running minimised?"),
                        QMessageBox::Close | QMessageBox::Ok | QMessageBox::Cancel, &_window);
    // The box outlives this function because open() returns at once, so it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Close)->setText(tr("&Quit"));
    box->button(QMessageBox::Ok)->setText(tr("&Minimise"));
    box->setDefaultButton(QMessageBox::Ok);
    // Escape counts as Cancel, which falls to the default case and leaves the window as it is.
    box->setEscapeButton(QMessageBox::Cancel);
    // The answer arrives here after the function has returned. Quit is only requested by signal;
    // this class does not end the program.
    connect(box, &QDialog::finished, this, [this, box] {
        switch (box->standardButton(box->clickedButton())) {
        case QMessageBox::Close:
            emit quitRequested();
            break;
        case QMessageBox::Ok:
            _window.showMinimized();
            break;
        default:
            break;
        }
    });
    box->open();
}

// Needs a tray icon, as _tray is used unchecked; closeRequested() tests for it first.
void DesktopIntegration::hideToTray()
{
    // Saved before hiding, so that bringToFront() can put the window back where it was.
    _geometryBeforeTray = _window.saveGeometry();
    _window.hide();
    _tray->setWindowShown(false);
}

void DesktopIntegration::toggleWindow()
{
    // A minimised window can still count as visible, so it is tested separately and brought back
    // rather than hidden.
    if (_window.isVisible() && !_window.isMinimized())
        hideToTray();
    else
        bringToFront();
}

void DesktopIntegration::bringToFront()
{
    // Only a hidden window gets its saved geometry back. The saved value is empty if it was never
    // hidden through hideToTray(), for example after startMinimised().
    if (!_window.isVisible() && !_geometryBeforeTray.isEmpty())
        _window.restoreGeometry(_geometryBeforeTray);
    if (_window.isMinimized())
        _window.showNormal();
    else
        _window.show();
    _window.raise();
    _window.activateWindow();
    // Raised after the main window, so that an open login dialog ends up in front of it.
    if (_loginDialog.isVisible()) {
        _loginDialog.raise();
        _loginDialog.activateWindow();
    }
    if (_tray)
        _tray->setWindowShown(true);
}

void DesktopIntegration::startMinimised()
{
    if (_tray) {
        _window.hide();
        _tray->setWindowShown(false);
    } else {
        _window.showMinimized();
    }
}

void DesktopIntegration::setSwitchTeamVisible(bool visible)
{
    if (_tray)
        _tray->setSwitchTeamVisible(visible);
}

// Keeps two lists: _silentNow holds the radios silent at present, each once, for the tray;
// _silentRadios collects reports for the next notification and is emptied when that is sent.
void DesktopIntegration::radioSilent(int32_t serial, qint64 silentMs)
{
    if (!_silentNow.contains(serial)) {
        _silentNow.append(serial);
        if (_tray)
            _tray->setSilentRadios(_silentNow);
    }
    // Shown in the window itself; a notification only while joined (a drop
    // has its own). Radios that fall silent together share one.
    if (_session.phase() != Phase::Joined)
        return;
    // An empty list means no call is pending, so only the first report of a batch queues one. The
    // zero timer fires once control is back in the event loop, by which time reports made in the
    // same pass have been added.
    if (_silentRadios.isEmpty())
        QTimer::singleShot(0, this, &DesktopIntegration::notifySilentRadios);
    _silentRadios.append({serial, silentMs});
}

void DesktopIntegration::radioHeardAgain(int32_t serial)
{
    // removeOne() is false for a radio that was not listed, which spares the tray a needless
    // update.
    if (_silentNow.removeOne(serial) && _tray)
        _tray->setSilentRadios(_silentNow);
}

void DesktopIntegration::forgetSilentRadios()
{
    _silentNow.clear();
    if (_tray)
        _tray->setSilentRadios(_silentNow);
}

void DesktopIntegration::notifySilentRadios()
{
    if (_silentRadios.isEmpty())
        return;
    const SilentRadio &first = _silentRadios.first();
    // Milliseconds are cut to whole seconds, so 12500 gives "12 s". One radio is named by its
    // serial; several are only counted, with the time taken from the first report.
    const QString text =
        _silentRadios.size() == 1
            ? tr("Radio %1 has sent nothing for %2 s.").arg(first.serial).arg(first.silentMs / 1000)
            : tr("%n radios have sent nothing for %1 s or more.", nullptr,
                 int(_silentRadios.size()))
                  .arg(first.silentMs / 1000);
    // Cleared only after the text is built, because first refers into this list. Emptying it also
    // lets the next report queue a new call.
    _silentRadios.clear();
    notifyWhileHidden(tr("Radio silent"), text);
}

} // namespace kv
