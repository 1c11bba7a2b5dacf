/*
 * Renders the session's state as labels in the window's status bar. The constructor sets the
 * offline look and then connects the session's signals. onState() handles each state change: it
 * updates the service text, runs or stops the countdown, clears the team after a log-out and
 * chooses the connection text. Failure reasons arrive separately and wait in _cause until the
 * disconnected text is drawn.
 */
#include "ConnectionStatusBar.h"

#include "ElidedLabel.h"
#include "ReconnectCountdown.h"
#include "ServiceProfile.h"
#include "Session.h"
#include "StatusColours.h"

#include <QLabel>
#include <QStatusBar>

namespace kv {

using Phase = SessionState::Phase;

// The bar is the parent of this object and of its labels, so they are destroyed with it.
ConnectionStatusBar::ConnectionStatusBar(Session &session, QStatusBar *bar,
                                         const QString &serviceEndpoint)
    : QObject(bar), _session(session), _connection(new ElidedLabel(bar)),
      _udp(new ElidedLabel(bar)), _team(new ElidedLabel(bar)), _interface(new ElidedLabel(bar)),
      _service(new ElidedLabel(bar)), _countdown(new ReconnectCountdown(bar))
{
    setUdpStatus(tr("Offline"));
    showConnection(ConnectionStatus::Disconnected);
    _connection->setAccessibleDescription(tr("The connection to the service"));
    _udp->setAccessibleDescription(tr("Whether telemetry is re-sent on the network interface"));
    _team->setAccessibleDescription(tr("The joined team"));
    _interface->setAccessibleDescription(tr("The network interface telemetry is re-sent on"));
    _service->setAccessibleDescription(tr("The service logged in to"));
    bar->addWidget(_connection, 0);
    bar->addWidget(_udp, 0);
    bar->addWidget(_team, 0);
    bar->addWidget(_interface, 0);
    // Shown once a team is joined, so no gap stands for them before.
    _team->hide();
    _interface->hide();
    bar->addPermanentWidget(_countdown);
    showService(serviceEndpoint);
    bar->addWidget(_service, 0);

    connect(_countdown, &ReconnectCountdown::retryRequested, &session, &Session::retryNow);
    // Only stores the words; they appear when showConnection() next draws Disconnected.
    connect(&session, &Session::connectionFailed, this,
            [this](ConnectionCause cause) { _cause = _session.causeText(cause); });
    connect(&session, &Session::udpStatusChanged, this, &ConnectionStatusBar::setUdpStatus);
    connect(&session, &Session::stateChanged, this, &ConnectionStatusBar::onState);
    connect(&session, &Session::joined, this,
            [this](const Int32List_t &, cluster_security_level, bool first) { onJoined(first); });
}

void ConnectionStatusBar::setUdpStatus(const QString &text)
{
    _udp->setText(tr("UDP: %1").arg(text));
}

void ConnectionStatusBar::showConnection(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::Connecting:
        // A new attempt makes the last failure's reason obsolete; if this one fails without a
        // reason, the old one must not reappear.
        _cause.clear();
        // A reconnection, the user's Retry now among them, names its attempt.
        _connection->setText(_session.state().attempt > 0
                                 ? tr("Reconnecting (attempt %1)...").arg(_session.state().attempt)
                                 : tr("Connecting..."));
        _connection->setStyleSheet(StatusColours::labelStyle(StatusColours::connecting()));
        break;
    case ConnectionStatus::Connected:
        _cause.clear();
        _connection->setText(tr("Connected"));
        _connection->setStyleSheet(StatusColours::labelStyle(StatusColours::connected()));
        break;
    case ConnectionStatus::Disconnected:
        // A stored cause is appended after the colon; without one the label is just
        // "Disconnected".
        _connection->setText(_cause.isEmpty() ? tr("Disconnected")
                                              : tr("Disconnected: %1").arg(_cause));
        _connection->setStyleSheet(StatusColours::labelStyle(StatusColours::disconnected()));
        // Without a connection the UDP label is reset here too, whatever udpStatusChanged last
        // reported.
        setUdpStatus(tr("Offline"));
        break;
    }
}

void ConnectionStatusBar::showOutOfDate()
{
    _connection->setText(tr("Client is out of date"));
    _connection->setStyleSheet(StatusColours::labelStyle(StatusColours::outOfDate()));
}

void ConnectionStatusBar::showService(const QString &endpoint)
{
    _service->setText(tr("Service: %1").arg(endpoint));
}

void ConnectionStatusBar::onState(const SessionState &state, const SessionState &before)
{
    // The host or port may differ from the endpoint given to the constructor, so the label is
    // refreshed whenever a connection is being made.
    if (state.phase == Phase::Connecting)
        showService(serviceAddressText(_session.serviceHost(), _session.servicePort()));
    // In any phase but Reconnecting the countdown is stopped. Within it, only a change that
    // schedules an attempt starts it, so unrelated state changes do not restart a running
    // countdown.
    if (state.phase != Phase::Reconnecting)
        _countdown->stop();
    else if (schedulesAttempt(before, state))
        _countdown->start(int(_session.reconnectRemainingMs(state)), state.attempt,
                          state.reason == SessionState::Reason::TeamFull);
    const bool loggedOut = state.reason == SessionState::Reason::LoggedOut;
    // The cause is cleared before the label is redrawn below, so that a log-out does not show an
    // earlier failure.
    if (loggedOut) {
        clearTeam();
        _cause.clear();
    }
    // Out of date comes first, as the plain connection text would otherwise replace it. The
    // loggedOut test forces a redraw even when the connection status is the same, because _cause
    // has just been emptied.
    if (state.phase == Phase::OutOfDate)
        showOutOfDate();
    else if (state.connection != before.connection || loggedOut)
        showConnection(state.connection);
}

void ConnectionStatusBar::onJoined(bool first)
{
    // Later joins leave the interface text as it is; the team name is set at each join.
    if (first && _session.interfaceEntry())
        _interface->setText(tr("Interface: %1").arg(interfaceText(*_session.interfaceEntry())));
    _team->setText(tr("Team: %1").arg(_session.teamName()));
    _team->show();
    _interface->show();
}

// Hidden as well as emptied, so that no gap is left in the bar; onJoined() shows both labels
// again.
void ConnectionStatusBar::clearTeam()
{
    _team->clear();
    _interface->clear();
    _team->hide();
    _interface->hide();
}

} // namespace kv
