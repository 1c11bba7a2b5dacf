#include "Session.h"

#include "MessageType.h"
#include "SessionLog.h"
#include "TcpSocket.h"
#include "TelemetryServerConfig.h"
#include "UDPBroadcast.h"
#include "WorkerClient.h"

#include <algorithm>

namespace kv {

using Phase = SessionState::Phase;
using Kind = SessionEvent::Kind;

static_assert(SessionConfig::SERVICE_PORT == WorkerClient::SERVICE_PORT);
static_assert(SessionConfig::CONNECT_TIMEOUT_MS == TcpSocket::CONNECT_TIMEOUT_MS);

namespace {

ConnectionStatus statusOf(WorkerClient::Status status)
{
    switch (status) {
    case WorkerClient::Connecting:
        return ConnectionStatus::Connecting;
    case WorkerClient::Connected:
        return ConnectionStatus::Connected;
    case WorkerClient::Disconnected:
        break;
    }
    return ConnectionStatus::Disconnected;
}

} // namespace

Session::Session(const SessionConfig &config, SessionFrontEnd &frontEnd, QObject *parent)
    : QObject(parent), _config(config), _frontEnd(frontEnd), _worker(new WorkerClient(this)),
      _udpStatus(tr("Offline")), _keepaliveTimer(_config.clock->timer([this] { keepaliveTick(); })),
      _backoff([this] { return _config.clock->now(); }),
      _reconnectTimer(_config.clock->timer([this] { reconnectNow(); })),
      _refreshTimer(_config.clock->timer([this] { takeTraffic(); }))
{
    _host = _config.host;
    _port = _config.port;
    _worker->setServiceEndpoint(_host, _port);
    _worker->setDownloadAddress(_config.downloadAddress);
    _worker->setConnectTimeout(_config.connectTimeoutMs);
    connectWorker();
    connectAnswers();
}

QStringList Session::logFiles()
{
    return {QLatin1String(WorkerClient::LOG_FILE), QLatin1String(UDPBroadcast::LOG_FILE)};
}

Session::~Session()
{
    stopRun();
    _worker->wait();
}

template <typename... Args, typename Slot>
void Session::followRun(void (WorkerClient::*signal)(Args...), Slot slot)
{
    connect(_worker, signal, this, [this, slot](Args... args) {
        if (_endedRun < _run - 1)
            return;
        if constexpr (std::is_member_function_pointer_v<Slot>)
            (this->*slot)(args...);
        else
            slot(args...);
    });
}

void Session::connectWorker()
{
    connect(_worker, &WorkerClient::status, this, [this](WorkerClient::Status status, int run) {
        qCDebug(lcSession).noquote() << QStringLiteral("Client Status: %1").arg(int32_t(status));
        if (run == _run)
            onStatus(statusOf(status));
        if (status == WorkerClient::Disconnected)
            _endedRun = run;
    });
    connect(_worker, &WorkerClient::error, this, [this](const QString &text, int run) {
        qCDebug(lcSession).noquote() << QStringLiteral("Client error: ") + text;
        // The service closing a connection after the session ended is no error.
        if (run == _run && !_state.ended())
            emit connectionError(text);
    });
    connect(_worker, &WorkerClient::connectionFailed, this, [this](ConnectionCause cause, int run) {
        if (run == _run)
            onConnectionFailed(cause);
    });
    followRun(&WorkerClient::versionRefused, &Session::onVersionRefused);
    followRun(&WorkerClient::keepaliveReceived, [this] { _keepalive.reset(); });
    followRun(&WorkerClient::authenticationFailed,
              [this] { refuse(SessionState::Reason::LoginRefused); });
    followRun(&WorkerClient::authenticationNoCluster, &Session::onNoTeam);
    followRun(&WorkerClient::authenticationClusters, &Session::onTeams);
    followRun(&WorkerClient::changePassword,
              [this](const QString &old) { _frontEnd.passwordChangeDemanded(old); });
    followRun(&WorkerClient::clusterJoined, &Session::onJoined);
    followRun(&WorkerClient::clusterNotFound,
              [this] { refuse(SessionState::Reason::TeamNotFound); });
    followRun(&WorkerClient::clusterNotYours,
              [this] { refuse(SessionState::Reason::TeamNotYours); });
    followRun(&WorkerClient::clusterFull, [this] { refuse(SessionState::Reason::TeamFull); });
}

void Session::connectAnswers()
{
    followRun(&WorkerClient::ack, &Session::onAck);
    followRun(&WorkerClient::requestFailed, &Session::onFailed);
    followRun(&WorkerClient::clusterInvites, &Session::onInvitations);
    followRun(&WorkerClient::admin, &Session::onNotServed);
    followRun(&WorkerClient::notAllowed, [this](uint32_t) { emit notAllowed(); });
    followRun(&WorkerClient::message, &Session::serviceMessage);
    followRun(&WorkerClient::changedPassword, &Session::passwordChanged);
    followRun(&WorkerClient::clusterUsers, &Session::teamMembers);
    followRun(&WorkerClient::clusterUserRemoved, &Session::memberRemoved);
    followRun(&WorkerClient::clusterUserUpdated, &Session::memberLevelSet);
    followRun(&WorkerClient::passwordReset, &Session::passwordWasReset);
    followRun(&WorkerClient::clusterUserRadios, &Session::memberRadios);
    followRun(&WorkerClient::clusterUserRadioAssigned, &Session::radioAssigned);
    followRun(&WorkerClient::clusterUserRadioUnassigned, &Session::radioUnassigned);
    followRun(&WorkerClient::clusterUserExists, &Session::userLookedUp);
    followRun(&WorkerClient::userAddResponse, &Session::userRegistered);
}

uint64_t Session::udpSendFailures() const
{
    return _earlierSendFailures + (_sender ? _sender->failedPackets() : 0);
}

ClusterVector_t Session::teams() const
{
    return _worker->clusters();
}

bool Session::isConnected() const
{
    return _worker->isRunning();
}

SessionState Session::apply(const SessionEvent &event)
{
    const SessionState before = _state;
    _state = nextState(before, event);
    if (_state != before)
        emit stateChanged(_state, before);
    return before;
}

bool Session::endRunIfEnded()
{
    if (!_state.ended())
        return false;
    _reconnectTimer->stop();
    stopRun();
    return true;
}

void Session::setUdpStatus(const QString &status)
{
    if (status == _udpStatus)
        return;
    _udpStatus = status;
    emit udpStatusChanged(status);
}

// --- runs -----------------------------------------------------------------

bool Session::logIn(const LoginRequest &request)
{
    _reconnectTimer->stop();
    _host = request.host.isEmpty() ? _config.host : request.host;
    _port = request.host.isEmpty() ? _config.port : request.port;
    _worker->setServiceEndpoint(_host, _port);
    // The login's own sender: each run opens it at its join and closes it
    // at its end, so nothing of this login reaches the next.
    auto sender =
        request.interfaceEntry
            ? std::make_unique<UDPBroadcast>(request.interfaceEntry->address, _config.udpBasePort)
            : nullptr;
    if (!runStarted(_worker->start(request.user, request.password, sender.get())))
        return false;
    // The previous login's runs have ended, and closed its sender.
    if (_sender)
        _earlierSendFailures += _sender->failedPackets();
    _sender = std::move(sender);
    _login = request;
    // The worker keeps the password for its reconnections; no copy stays here.
    _login.password.clear();
    _teamName.clear();
    _radios.clear();
    apply({Kind::LogIn});
    return true;
}

bool Session::runStarted(bool started)
{
    if (!started)
        return false;
    _run = _worker->runId();
    _refreshTimer->start(_config.trafficRefreshMs);
    return true;
}

void Session::stopRun()
{
    _refreshTimer->stop();
    _worker->stop();
}

void Session::logOut()
{
    _reconnectTimer->stop();
    _keepaliveTimer->stop();
    stopRun();
    _worker->forgetCredentials();
    _teamName.clear();
    _radios.clear();
    _backoff.reset();
    setUdpStatus(tr("Offline"));
    apply({Kind::LogOut});
}

void Session::switchTeam(const cluster_t &team)
{
    if (_state.phase != Phase::Joined)
        return;
    _reconnectTimer->stop();
    stopRun();
    _teamName = QString::fromStdString(team.name);
    apply({Kind::SwitchTeam, SessionState::Reason::LoginRefused, team.id});
    // The next run joins the team; what the replaced run still reports is ignored.
    runStarted(_worker->reconnect());
}

void Session::retryNow()
{
    if (!_reconnectTimer->isActive())
        return;
    // The user's own attempt: if it fails, the wait starts small again.
    _backoff.userAttempted();
    reconnectNow();
}

QString Session::causeText(ConnectionCause cause) const
{
    switch (cause) {
    case ConnectionCause::NameNotFound:
        return tr("the name %1 was not found").arg(_host);
    case ConnectionCause::Refused:
        return tr("connection refused");
    case ConnectionCause::TimedOut:
        return tr("no answer within %n s", nullptr, (_config.connectTimeoutMs + 999) / 1000);
    case ConnectionCause::Unreachable:
        return tr("the host or its network cannot be reached");
    case ConnectionCause::Closed:
        return tr("the service closed the connection");
    case ConnectionCause::NoAnswer:
        return tr("the service stopped answering");
    case ConnectionCause::Garbled:
        return tr("the service sent data this client cannot read");
    case ConnectionCause::SendFailed:
        return tr("requests could no longer be sent");
    case ConnectionCause::SocketFailed:
        break;
    }
    return tr("the system could not open a connection");
}

void Session::changePassword(const QString &current, const QString &newPassword)
{
    _worker->sendPasswordChange(current, newPassword);
}

void Session::shutdown()
{
    _reconnectTimer->stop();
    _keepaliveTimer->stop();
    // The run's end sends what the worker has handed on.
    stopRun();
    _worker->wait();
    takeTraffic();
}

// --- connection state -------------------------------------------------------

void Session::onStatus(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::Connecting:
        apply({Kind::RunConnecting});
        return;
    case ConnectionStatus::Connected:
        _keepalive.reset();
        _keepaliveTimer->start(_config.keepaliveInterval);
        if (_state.phase == Phase::Connecting && _state.attempt > 0)
            ++_reconnections;
        apply({Kind::RunConnected});
        return;
    case ConnectionStatus::Disconnected:
        _keepaliveTimer->stop();
        stopRun();
        if (_state.phase != Phase::OutOfDate)
            setUdpStatus(tr("Offline"));
        break;
    }
    if (_state.ended())
        return;
    SessionEvent ended{Kind::RunEnded};
    ended.attempt = _backoff.attempts() + 1;
    ended.retry = _config.retryBeforeFirstJoin;
    // The step that schedules the attempt carries its time.
    if (nextState(_state, ended).phase == Phase::Reconnecting)
        ended.reconnectAt = _config.clock->now() + _backoff.nextDelay();
    apply(ended);
    if (_state.phase == Phase::Reconnecting)
        scheduleReconnect();
}

void Session::onConnectionFailed(ConnectionCause cause)
{
    if (!_state.ended())
        emit connectionFailed(cause);
    stopRun();
}

void Session::onVersionRefused(const QString &downloadAddress)
{
    if (_state.ended())
        return;
    // Where to get the new version comes before the refusal's step.
    emit versionRefused(downloadAddress);
    apply({Kind::VersionRefused});
    endRunIfEnded();
}

void Session::scheduleReconnect()
{
    const qint64 delay = reconnectRemainingMs();
    if (delay > 0)
        _reconnectTimer->start(int(delay));
    else
        reconnectNow();
}

qint64 Session::reconnectRemainingMs(const SessionState &state) const
{
    if (state.reconnectAt < 0)
        return -1;
    return std::max<qint64>(state.reconnectAt - _config.clock->now(), 0);
}

void Session::reconnectNow()
{
    _reconnectTimer->stop();
    apply({Kind::ReconnectStarted});
    runStarted(_worker->reconnect());
}

void Session::keepaliveTick()
{
    if (!_worker->isRunning())
        return;
    if (_keepalive.tick() == KeepaliveWatch::Action::Send) {
        _worker->sendKeepalive();
        return;
    }
    // The run may take a select period to end; the next run starts the watch again.
    _keepaliveTimer->stop();
    emit keepaliveLost();
    onConnectionFailed(ConnectionCause::NoAnswer);
}

// --- login and team ---------------------------------------------------------

void Session::refuse(SessionState::Reason reason)
{
    SessionEvent refused{Kind::Refused};
    refused.refusal = reason;
    const SessionState before = apply(refused);
    if (before.ended())
        return;
    // A full team at a rejoin ends the run only; the backoff tries again.
    if (!endRunIfEnded())
        stopRun();
}

void Session::onNoTeam()
{
    becomeTeamless(SessionEvent{Kind::NoTeam});
}

void Session::becomeTeamless(const SessionEvent &event)
{
    const SessionState before = apply(event);
    if (_state.phase != Phase::Teamless || before.phase == Phase::Teamless)
        return;
    // The account may be invited to a team: the connection stays for the answer.
    _worker->requestClusterInvites();
}

void Session::onTeams()
{
    const ClusterVector_t teams = _worker->clusters();
    if (teams.empty()) {
        onNoTeam();
        return;
    }
    const SessionState before = apply({Kind::TeamsListed});
    if (_state.phase == Phase::Connecting && _state.team >= 0) {
        _worker->joinCluster(static_cast<uint32_t>(_state.team));
        return;
    }
    if (before.phase == Phase::ChoosingTeam) {
        qCDebug(lcSession) << "team list repeated while the team is chosen: ignored";
        return;
    }
    if (_state.phase == Phase::ChoosingTeam)
        _frontEnd.teamChoiceNeeded(teams);
}

void Session::chooseTeam(const std::optional<cluster_t> &team)
{
    if (_state.phase != Phase::ChoosingTeam)
        return;
    if (!team) {
        becomeTeamless(SessionEvent{Kind::NoTeamChosen});
        return;
    }
    joinTeam(*team);
}

void Session::joinTeam(const cluster_t &team)
{
    _teamName = QString::fromStdString(team.name);
    apply({Kind::TeamChosen, SessionState::Reason::LoginRefused, team.id});
    _worker->joinCluster(static_cast<uint32_t>(team.id));
}

void Session::onJoined(const Int32List_t &radios, cluster_security_level level)
{
    if (_state.ended())
        return;
    const bool first = !_state.joinedOnce;
    if (first)
        setUdpStatus(_sender ? tr("Started") : UDPBroadcast::downStatus());
    _backoff.joined();
    _radios = radios;
    apply({Kind::Joined});
    emit joined(radios, level, first);
    if (first && _login.openServer) {
        if (_login.interfaceEntry)
            openTelemetryServer();
        else
            qCDebug(lcSession) << "No usable interface: the telemetry server is not opened.";
    }
    _worker->requestClusterInvites();
}

// --- answers ------------------------------------------------------------------

void Session::onAck(uint32_t what)
{
    if (what == code(MessageType::CLUSTER_INVITES_ACT)) {
        emit invitationsAnswered(_invitationsAccepted);
        SessionEvent answered{Kind::InvitationsEnded};
        answered.accepted = _invitationsAccepted;
        apply(answered);
        endRunIfEnded();
    } else if (what == code(MessageType::USER_ADD)) {
        emit memberAdded();
    }
}

void Session::onFailed(uint32_t what, const QString &text)
{
    emit requestFailed(what, text);
    if (what != code(MessageType::CLUSTER_INVITES_ACT))
        return;
    apply({Kind::InvitationsEnded});
    endRunIfEnded();
}

void Session::onInvitations(const ClusterVector_t &teams)
{
    emit invitations(teams);
    if (!teams.empty())
        return;
    // Nothing to review: a login without a team ends here.
    apply({Kind::InvitationsEnded});
    endRunIfEnded();
}

void Session::onNotServed()
{
    emit notServed();
    apply({Kind::NotServed});
    endRunIfEnded();
}

// --- requests -----------------------------------------------------------------

void Session::requestTeamMembers()
{
    _worker->requestClusterUsers();
}

void Session::removeMember(int32_t user)
{
    _worker->removeClusterUser(user);
}

void Session::setMemberLevel(int32_t user, cluster_security_level level)
{
    _worker->updateClusterUser(user, level);
}

void Session::resetPassword(int32_t user)
{
    _worker->resetPassword(user);
}

void Session::requestMemberRadios(int32_t user)
{
    _worker->requestClusterUserRadios(user);
}

void Session::assignRadio(int32_t user, int32_t serial)
{
    _worker->setClusterUserRadio(RadioCommand::ASSIGN, user, serial);
}

void Session::unassignRadio(int32_t user, int32_t serial)
{
    _worker->setClusterUserRadio(RadioCommand::UNASSIGN, user, serial);
}

void Session::lookUpUser(const QString &email)
{
    _worker->checkUserExists(email);
}

void Session::registerUser(const user_t &user)
{
    _worker->registerUser(user);
}

void Session::addMember(int32_t user, int32_t level)
{
    _worker->addClusterUser(user, level);
}

void Session::answerInvitations(bool accept)
{
    _invitationsAccepted = accept;
    _worker->answerClusterInvites(accept);
}

// --- telemetry ----------------------------------------------------------------

void Session::openTelemetryServer()
{
    _serverConfig.reset();
    _serverConfig = std::make_unique<TelemetryServerConfig>(
        _login.interfaceEntry->name, _teamName, _radios.data(),
        static_cast<unsigned>(_radios.size()), _config.udpBasePort);
    if (!_config.serverProgram.isEmpty())
        _serverConfig->setServerProgram(_config.serverProgram);
    _serverConfig->setDirectory(_config.serverConfigDirectory);
    _serverConfig->launch();
    const QString message = _serverConfig->statusMessage();
    if (message.isEmpty())
        emit telemetryServerOpened(_serverConfig->startedProgram(), _serverConfig->filePath());
    else
        emit telemetryServerFailed(message);
}

void Session::refreshTraffic()
{
    if (_refreshTimer->isActive())
        takeTraffic();
}

void Session::takeTraffic()
{
    const TrafficMap taken = _worker->takeTraffic();
    // A sender that cannot bind says why until it can.
    const int bindError = _sender ? _sender->bindError() : 0;
    if (bindError != 0) {
        setUdpStatus(unboundStatus(bindError));
        _senderUnbound = true;
    } else if (!taken.isEmpty()) {
        setUdpStatus(_sender ? _sender->telemetryStatus() : UDPBroadcast::downStatus());
        _senderUnbound = false;
    } else if (_senderUnbound) {
        setUdpStatus(tr("Started"));
        _senderUnbound = false;
    }
    if (!taken.isEmpty())
        emit trafficTaken(taken);
}

QString Session::unboundStatus(int error) const
{
    const QString where = _login.interfaceEntry ? _login.interfaceEntry->name : QString();
    if (platform::isAddressInUse(error))
        return tr("Down — port %1 on %2 in use").arg(_config.udpBasePort).arg(where);
    return tr("Down — port %1 on %2: %3")
        .arg(_config.udpBasePort)
        .arg(where, QString::fromStdString(platform::errorText(error)));
}

} // namespace kv
