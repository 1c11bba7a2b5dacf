/*
 * Turns session signals and timer ticks into messages on the service manager's notification
 * socket. The constructor reads the socket name and watchdog interval from the environment it is
 * given; follow() then connects the signals, sends a first status and starts the pings, and
 * stopping() comes after the event loop. Without an open socket follow() connects nothing and
 * leaves _attempts null. _ready and _status remember what was sent, so repeated signals send
 * nothing twice in a row.
 */
#include "ServiceNotifier.h"

#include "LineText.h"

#include <QTimerEvent>

#include <climits>

namespace kv {

namespace {

constexpr const char *NOTIFY_SOCKET = "NOTIFY_SOCKET";
constexpr const char *WATCHDOG_USEC = "WATCHDOG_USEC";
constexpr const char *WATCHDOG_PID = "WATCHDOG_PID";

// Half the manager's interval, so one late ping does not count as silence.
int watchdogInterval(const QProcessEnvironment &environment, qint64 processId)
{
    bool ok = false;
    const qulonglong usec = environment.value(QLatin1String(WATCHDOG_USEC)).toULongLong(&ok);
    if (!ok || usec == 0)
        return 0;
    const QString pid = environment.value(QLatin1String(WATCHDOG_PID));
    // Text that is not a number converts to 0, which matches no real process id, so it turns the
    // pings off.
    if (!pid.isEmpty() && pid.toLongLong() != processId)
        return 0;
    // Microseconds to milliseconds, halved: 30000000 gives 15000. The lower bound keeps intervals
    // under 2000 from becoming 0, which would mean no watchdog; the upper one fits the timer's
    // int.
    return int(qBound<qulonglong>(1, usec / 2000, qulonglong(INT_MAX)));
}

} // namespace

const char *const ServiceNotifier::ENVIRONMENT_VARIABLES[3] = {NOTIFY_SOCKET, WATCHDOG_USEC,
                                                               WATCHDOG_PID};

// _socket must stay declared before _watchdogIntervalMs: members are initialised in declaration
// order, and the interval depends on whether the socket opened.
ServiceNotifier::ServiceNotifier(const QProcessEnvironment &environment, qint64 processId,
                                 QObject *parent)
    : QObject(parent), _socket(environment.value(QLatin1String(NOTIFY_SOCKET))),
      _watchdogIntervalMs(_socket.isOpen() ? watchdogInterval(environment, processId) : 0)
{
}

void ServiceNotifier::follow(const Session &session)
{
    if (!_socket.isOpen())
        return;
    connect(&session, &Session::joined, this, &ServiceNotifier::ready);
    // Must exist before the first reportStatus(), which dereferences it for the attempt number.
    _attempts = std::make_unique<OutageAttempts>(session);
    connect(_attempts.get(), &OutageAttempts::scheduled, this, [this, &session] {
        reportStatus(session);
        ready();
    });
    // A retry is reported once it is scheduled, with its attempt.
    connect(&session, &Session::stateChanged, this, [this, &session] {
        if (session.phase() != SessionState::Phase::Reconnecting)
            reportStatus(session);
    });
    connect(&session, &Session::udpStatusChanged, this,
            [this, &session] { reportStatus(session); });
    reportStatus(session);
    if (_watchdogIntervalMs > 0)
        _watchdog.start(_watchdogIntervalMs, this);
}

void ServiceNotifier::stopping()
{
    // Stopped first, so that no ping follows the stopping message.
    _watchdog.stop();
    _socket.send(QByteArrayLiteral("STOPPING=1"));
}

QString ServiceNotifier::statusText(const Session &session, int attempt)
{
    switch (session.phase()) {
    case SessionState::Phase::LoggedOut:
        return QStringLiteral("Logged out");
    case SessionState::Phase::Connecting:
    case SessionState::Phase::ChoosingTeam:
        return QStringLiteral("Connecting to the service");
    case SessionState::Phase::Teamless:
        return QStringLiteral("Logged in without a team");
    case SessionState::Phase::Joined:
        return QStringLiteral("Joined team %1 (%2), UDP: %3")
            .arg(session.teamName())
            .arg(session.teamId())
            .arg(session.udpStatus());
    case SessionState::Phase::Disconnected:
        return QStringLiteral("Disconnected");
    case SessionState::Phase::Reconnecting:
        if (session.state().reason == SessionState::Reason::TeamFull)
            return QStringLiteral("Team full, retrying (attempt %1)").arg(attempt);
        return QStringLiteral("Reconnecting (attempt %1)").arg(attempt);
    case SessionState::Phase::OutOfDate:
        return QStringLiteral("Refused by the service: this version is out of date");
    }
    return QString();
}

void ServiceNotifier::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == _watchdog.timerId())
        _socket.send(QByteArrayLiteral("WATCHDOG=1"));
}

void ServiceNotifier::ready()
{
    // joined and scheduled can both fire many times over a run; the first one to arrive sets the
    // flag for good.
    if (_ready)
        return;
    _ready = true;
    _socket.send(QByteArrayLiteral("READY=1"));
}

void ServiceNotifier::reportStatus(const Session &session)
{
    // A status line is one line: a team name cannot end it early.
    const QString status = lineSafe(statusText(session, _attempts->current()));
    // Several signals can lead to the same text: a UDP change while logged out still gives "Logged
    // out", which is not sent again.
    if (status == _status)
        return;
    _status = status;
    _socket.send("STATUS=" + status.toUtf8());
}

} // namespace kv
