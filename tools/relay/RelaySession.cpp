#include "RelaySession.h"

#include "TeamChoice.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimerEvent>

namespace kv {

namespace {

// How long an account without a team waits for the answer about its invitations.
constexpr int INVITES_WAIT_MS = 5000;

// The relay draws nothing: its counts are taken where they are printed or
// written, so the refresh only follows the UDP status, and wakes the relay
// five times less often than a window's.
constexpr int TRAFFIC_REFRESH_MS = 250;

QString levelText(cluster_security_level sec)
{
    if (const char *name = securityLevelName(sec))
        return QString::fromLatin1(name);
    return QString::number(int32_t(sec));
}

QString statusText(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::Connecting:
        return QStringLiteral("Connecting...");
    case ConnectionStatus::Connected:
        return QStringLiteral("Connected");
    case ConnectionStatus::Disconnected:
        return QStringLiteral("Disconnected");
    }
    return QString();
}

// The worker's text without the name of the function that reported it
// ("processIncoming: Socket error").
QString withoutInternalName(const QString &text)
{
    static const QRegularExpression internalName(QStringLiteral("^[a-z]+[A-Z]\\w*: "));
    return QString(text).remove(internalName);
}

SessionConfig sessionConfig(const RelayOptions &options, const QString &serverConfigDirectory)
{
    SessionConfig config;
    config.serverConfigDirectory = serverConfigDirectory;
    config.host = options.host;
    config.port = options.port;
    config.udpBasePort = options.udpBasePort;
    config.serverProgram = options.serverProgram;
    config.connectTimeoutMs = options.connectTimeoutMs;
    config.trafficRefreshMs = TRAFFIC_REFRESH_MS;
    // Unattended, a service that is not up yet is waited for.
    config.retryBeforeFirstJoin = true;
    return config;
}

} // namespace

RelaySession::RelaySession(const RelayOptions &options, const InterfaceEntry &interfaceEntry,
                           const QString &serverConfigDirectory, Printer print, QObject *parent)
    : QObject(parent), _options(options), _interface(interfaceEntry), _print(std::move(print)),
      _session(sessionConfig(options, serverConfigDirectory), *this)
{
    connectSession();
}

void RelaySession::connectSession()
{
    // The session tries again: a notice, as the worker words it for a user.
    connect(&_session, &Session::connectionError, this, [this](const QString &text) {
        _print(QStringLiteral("connection: %1").arg(withoutInternalName(text)));
    });
    connect(&_session, &Session::connectionFailed, this, [this](ConnectionCause cause) {
        _print(QStringLiteral("cause: %1").arg(_session.causeText(cause)));
    });
    connect(&_session, &Session::udpStatusChanged, this,
            [this](const QString &status) { _print(QStringLiteral("UDP: %1").arg(status)); });
    connect(&_session, &Session::keepaliveLost, this, [this] {
        _print(QStringLiteral("keepalive: no answer from the service, dropping the connection"));
    });
    connect(&_session, &Session::joined, this, &RelaySession::onJoined);
    connect(&_session, &Session::trafficTaken, this,
            [this](const TrafficMap &taken) { _traffic.add(taken); });
    connect(&_session, &Session::telemetryServerOpened, this,
            [this](const QString &program, const QString &file) {
                _print(QStringLiteral("telemetry server started: %1 -f %2")
                           .arg(QDir::toNativeSeparators(program), QDir::toNativeSeparators(file)));
            });
    connect(&_session, &Session::telemetryServerFailed, this,
            [this](const QString &text) { _print(QStringLiteral("Error: %1").arg(text)); });

    connect(&_session, &Session::serviceMessage, this,
            [this](const QString &msg) { _print(QStringLiteral("Warning: %1").arg(msg)); });
    connect(&_session, &Session::notAllowed, this, [this] {
        _print(QStringLiteral("Error: Request rejected due to insufficient permissions."));
    });
    connect(&_session, &Session::notServed, this, [this] {
        _print(QStringLiteral("Error: Cannot execute this command with this client."));
    });
    connect(&_session, &Session::versionRefused, this, [this](const QString &address) {
        _print(QStringLiteral("error: Client is out of date. Please download the latest version "
                              "on %1")
                   .arg(address));
    });
    connect(&_session, &Session::requestFailed, this, [this](uint32_t, const QString &msg) {
        _print(QStringLiteral("Request Failed: %1").arg(msg));
    });
    connect(&_session, &Session::invitations, this, &RelaySession::onInvites);
    connect(&_session, &Session::stateChanged, this,
            [this](const SessionState &state, const SessionState &before) {
                if (state.connection != before.connection)
                    _print(QStringLiteral("status: %1").arg(statusText(state.connection)));
                if (schedulesAttempt(before, state))
                    reportAttempt(state);
                if (const std::optional<SessionRefusal> refusal = refusalOf(before, state))
                    reportRefusal(*refusal);
                // An account this client cannot serve: nothing more comes of this login.
                else if (state.reason == SessionState::Reason::NotServed)
                    finish(ExitLoginRefused);
            });
}

void RelaySession::reportAttempt(const SessionState &state)
{
    const QString line = state.reason == SessionState::Reason::TeamFull
                             ? QStringLiteral("Team full, retrying in %1 s (attempt %2)")
                             : QStringLiteral("reconnecting in %1 s (attempt %2)");
    // _attempts follows the session from before this: it has counted the attempt.
    _print(line.arg(_session.reconnectRemainingMs(state) / 1000.0).arg(_attempts.current()));
}

void RelaySession::start()
{
    _print(QStringLiteral("relay: %1 on %2, service %3:%4")
               .arg(_options.user, interfaceText(_interface), _options.host)
               .arg(_options.port));
    _print(QStringLiteral("UDP: %1").arg(_session.udpStatus()));
    if (_options.statsSeconds > 0)
        _statsTimer.start(int(_options.statsSeconds * 1000), this);
    LoginRequest request;
    request.user = _options.user;
    request.password = _options.password;
    request.interfaceEntry = _interface;
    request.openServer = _options.openServer;
    _session.logIn(request);
}

void RelaySession::shutdown()
{
    _finished = true;
    _statsTimer.stop();
    _session.shutdown();
}

void RelaySession::teamChoiceNeeded(const ClusterVector_t &teams)
{
    const std::optional<cluster_t> team = kv::chooseTeam(teams, _options.team, _noTeamReason);
    if (team)
        _print(QStringLiteral("joining team %1 (%2)")
                   .arg(QString::fromStdString(team->name))
                   .arg(team->id));
    _session.chooseTeam(team);
}

void RelaySession::passwordChangeDemanded(const QString &)
{
    _print(QStringLiteral("Login: the service asks for a new password; change it with the "
                          "client, then start the relay again."));
    finish(ExitLoginRefused);
}

void RelaySession::reportRefusal(const SessionRefusal &refusal)
{
    switch (refusal.reason) {
    case SessionState::Reason::LoginRefused:
        _print(QStringLiteral("Login: Authentication failed."));
        finish(ExitLoginRefused);
        return;
    case SessionState::Reason::OutOfDate:
        finish(ExitLoginRefused);
        return;
    case SessionState::Reason::NoTeam:
        _print(QStringLiteral("Login: Login successful, however you are not assigned as a user "
                              "in a team. Please contact your team administrator."));
        break;
    case SessionState::Reason::NoTeamChosen:
        _print(QStringLiteral("Team: %1").arg(_noTeamReason));
        break;
    case SessionState::Reason::TeamNotFound:
        _print(QStringLiteral("Team: Team not found."));
        break;
    case SessionState::Reason::TeamNotYours:
        _print(QStringLiteral("Team: You do not have access to this team. Contact the team "
                              "manager to request access."));
        break;
    case SessionState::Reason::TeamFull:
        _print(QStringLiteral("Team: Maximum connections to this team has been exceeded."));
        break;
    default: // refusalOf() gives refusals only
        break;
    }
    if (refusal.reason == SessionState::Reason::NoTeam) {
        // The session asks for the invitations next; the answer ends the relay.
        _awaitingInvites = true;
        _invitesTimer.start(INVITES_WAIT_MS, this);
        return;
    }
    if (refusal.final || refusal.reason == SessionState::Reason::NoTeamChosen)
        finish(ExitNoTeam);
}

void RelaySession::onJoined(const Int32List_t &serials, cluster_security_level sec, bool first)
{
    if (first)
        _print(QStringLiteral("interface: %1").arg(interfaceText(_interface)));
    _print(QStringLiteral("joined team %1: %2 radios, level %3 (%4)")
               .arg(_session.teamName())
               .arg(serials.size())
               .arg(int32_t(sec))
               .arg(levelText(sec)));
    // The traffic view starts again from zero at every join.
    _traffic.clear();
    _traffic.addRadios(serials);
}

void RelaySession::onInvites(const ClusterVector_t &invites)
{
    if (!invites.empty())
        _print(QStringLiteral("Team Invites: pending invitations to %1; review them in the client.")
                   .arg(teamListText(invites)));
    if (_awaitingInvites)
        finish(ExitNoTeam);
}

void RelaySession::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == _invitesTimer.timerId()) {
        finish(ExitNoTeam);
        return;
    }
    if (event->timerId() != _statsTimer.timerId())
        return;
    _session.refreshTraffic();
    printTraffic();
}

void RelaySession::finish(int exitCode)
{
    if (_finished)
        return;
    _finished = true;
    _awaitingInvites = false;
    _invitesTimer.stop();
    _session.logOut();
    emit finished(exitCode);
}

void RelaySession::printTraffic()
{
    uint64_t packets = 0;
    const QMap<int32_t, RadioTotals::Radio> &radios = _traffic.radios();
    for (auto it = radios.cbegin(); it != radios.cend(); ++it) {
        packets += it->packets;
        // Bytes wrap modulo 2^32, as in the window's traffic view.
        _print(QStringLiteral("traffic: radio %1: %2 bytes, %3 packets, last %4")
                   .arg(it.key())
                   .arg(uint32_t(it->bytes))
                   .arg(it->packets)
                   .arg(it->lastRx.isValid() ? it->lastRx.toLocalTime().toString(Qt::TextDate)
                                             : QStringLiteral("Never")));
    }
    _print(QStringLiteral("traffic: total %1 packets").arg(packets));
}

} // namespace kv
