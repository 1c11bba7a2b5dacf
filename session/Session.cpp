#include "Session.h"

#include "SessionLog.h"
#include "TelemetryServerConfig.h"
#include "UDPBroadcast.h"

#include <QDeadlineTimer>
#include <QTimerEvent>

namespace kv {

namespace {

// The start of the worker's error text for a refused client version.
bool isOutOfDateError(const QString &text)
{
    return text.startsWith(
        WorkerClient::tr("Client is out of date. Please download the latest version on "));
}

} // namespace

Session::Session(const SessionConfig &config, SessionFrontEnd &frontEnd, QObject *parent)
    : QObject(parent), _config(config), _frontEnd(frontEnd), _worker(new WorkerClient(this)),
      _sender(std::make_unique<UDPBroadcast>()), _udpStatus(tr("Offline"))
{
    _worker->setServiceEndpoint(_config.host, _config.port);
    _worker->setDownloadAddress(_config.downloadAddress);
    _worker->setConnectTimeout(_config.connectTimeoutMs);
    _sender->setBasePort(_config.udpBasePort);
    _worker->setTelemetrySink(_sender.get());
    connectWorker();
}

Session::~Session()
{
    _worker->stop();
    _worker->wait();
    _sender->requestInterruption();
    _sender->wait();
}

void Session::connectWorker()
{
    connect(_worker, &WorkerClient::status, this, &Session::onStatus);
    connect(_worker, &WorkerClient::error, this, &Session::onError);
    connect(_worker, &WorkerClient::keepaliveReceived, this, [this] { _keepalive.reset(); });
    connect(_worker, &WorkerClient::authenticationFailed, this,
            [this] { endSession({SessionRefusal::LoginRefused}); });
    connect(_worker, &WorkerClient::authenticationNoCluster, this,
            [this] { noTeam(SessionRefusal::NoTeam); });
    connect(_worker, &WorkerClient::authenticationClusters, this, &Session::onTeams);
    connect(_worker, &WorkerClient::changePassword, this, &Session::onPasswordChange);
    connect(_worker, &WorkerClient::clusterJoined, this, &Session::onJoined);
    connect(_worker, &WorkerClient::clusterNotFound, this,
            [this] { onJoinRefused(SessionRefusal::TeamNotFound); });
    connect(_worker, &WorkerClient::clusterNotYours, this,
            [this] { onJoinRefused(SessionRefusal::TeamNotYours); });
    connect(_worker, &WorkerClient::clusterFull, this,
            [this] { onJoinRefused(SessionRefusal::TeamFull); });
}

uint64_t Session::udpSendFailures() const
{
    return _sender->failedPackets();
}

void Session::setState(State state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged(state);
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
    _login = request;
    // The worker keeps the password for its reconnections; no copy stays here.
    _login.password.clear();
    _ended = false;
    _fullStreak = 0;
    _retryingFullTeam = false;
    _reconnectTimer.stop();
    return runStarted(_worker->start(request.user, request.password));
}

bool Session::runStarted(bool started)
{
    if (!started)
        return false;
    ++_runsInFlight;
    setState(State::Connecting);
    return true;
}

void Session::logOut()
{
    _ended = true;
    _reconnectTimer.stop();
    _keepaliveTimer.stop();
    _worker->stop();
    _worker->forgetCredentials();
    _sender->requestInterruption();
    _sender->wait();
    _sessionStarted = false;
    _joined = false;
    _teamId = -1;
    _teamName.clear();
    _radios.clear();
    _backoff.reset();
    setUdpStatus(tr("Offline"));
    setState(State::LoggedOut);
}

void Session::switchTeam()
{
    _teamId = -1;
    _joined = false;
    _reconnectTimer.stop();
    _worker->stop();
    // The next run asks the front-end for the team; its Disconnected is the
    // end of the run it replaces.
    runStarted(_worker->reconnect());
}

void Session::retryNow()
{
    if (_reconnectTimer.isActive())
        reconnectNow();
}

void Session::changePassword(const QString &current, const QString &newPassword)
{
    _worker->sendPasswordChange(current, newPassword);
}

void Session::shutdown()
{
    _ended = true;
    _reconnectTimer.stop();
    _keepaliveTimer.stop();
    _worker->stop();
    _worker->wait();
    // Telemetry that the worker handed on before it ended still goes out.
    takeTraffic();
    const QDeadlineTimer deadline(DRAIN_TIMEOUT_MS);
    while (_sender->isRunning() && _sender->hasQueuedPackets() && !deadline.hasExpired())
        QThread::msleep(UDPBroadcast::SENT_PAUSE_MS);
    _sender->requestInterruption();
    _sender->wait();
}

// --- connection state -------------------------------------------------------

void Session::onStatus(WorkerClient::Status status)
{
    qCDebug(lcSession).noquote() << QStringLiteral("Client Status: %1").arg(int32_t(status));
    if (status == WorkerClient::Disconnected && _runsInFlight > 1) {
        // The end of a run that a fresh one has already replaced.
        --_runsInFlight;
        return;
    }
    switch (status) {
    case WorkerClient::Connected:
        _keepalive.reset();
        _keepaliveTimer.start(_config.keepaliveInterval, this);
        if (_reconnecting) {
            _reconnecting = false;
            ++_reconnections;
        }
        break;
    case WorkerClient::Disconnected:
        if (_runsInFlight > 0)
            --_runsInFlight;
        _keepaliveTimer.stop();
        _worker->stop();
        _joined = false;
        if (!_outOfDate)
            setUdpStatus(tr("Offline"));
        break;
    default:
        break;
    }
    emit connectionStatus(status);
    if (status != WorkerClient::Disconnected)
        return;
    if (_outOfDate)
        setState(State::OutOfDate);
    else if (_ended)
        setState(State::LoggedOut);
    else if (_sessionStarted || _config.retryBeforeFirstJoin)
        scheduleReconnect();
    else
        setState(State::Disconnected);
}

void Session::onError(const QString &text)
{
    qCDebug(lcSession).noquote() << QStringLiteral("Client error: ") + text;
    _worker->stop();
    // The service closing a connection after a refusal or a logout is no error.
    if (_ended)
        return;
    emit connectionError(text);
    if (!_outOfDate && isOutOfDateError(text)) {
        _outOfDate = true;
        _reconnectTimer.stop();
        _frontEnd.reportRefusal({SessionRefusal::OutOfDate});
        setState(State::OutOfDate);
    }
}

void Session::scheduleReconnect()
{
    const int attempt = _backoff.attempts() + 1;
    const int delay = _backoff.nextDelay();
    setState(_retryingFullTeam ? State::TeamFullRetrying : State::Reconnecting);
    emit reconnectScheduled(delay, attempt);
    if (delay == 0)
        reconnectNow();
    else
        _reconnectTimer.start(delay, this);
}

void Session::reconnectNow()
{
    _reconnectTimer.stop();
    _reconnecting = true;
    runStarted(_worker->reconnect());
}

void Session::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == _worker->refreshTimerId())
        takeTraffic();
    else if (id == _keepaliveTimer.timerId())
        keepaliveTick();
    else if (id == _reconnectTimer.timerId())
        reconnectNow();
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
    _keepaliveTimer.stop();
    emit keepaliveLost();
    _worker->stop();
}

// --- login and team ---------------------------------------------------------

void Session::endSession(const SessionRefusal &refusal)
{
    // Set first: the drop that follows must not reconnect with these credentials.
    _ended = true;
    _reconnectTimer.stop();
    _frontEnd.reportRefusal(refusal);
    _worker->stop();
    emit loginNeeded();
}

void Session::noTeam(SessionRefusal::Kind kind)
{
    _frontEnd.reportRefusal({kind, false, false});
    if (!_ended)
        _worker->requestClusterInvites();
}

void Session::onTeams()
{
    if (_joined)
        return;
    const ClusterVector_t teams = _worker->clusters();
    if (teams.empty()) {
        noTeam(SessionRefusal::NoTeam);
        return;
    }
    if (_teamId >= 0) {
        _worker->joinCluster(static_cast<uint32_t>(_teamId));
        return;
    }
    if (_choosingTeam) {
        qCDebug(lcSession) << "team list repeated while the team is chosen: ignored";
        return;
    }
    _choosingTeam = true;
    const std::optional<cluster_t> team = _frontEnd.chooseTeam(teams);
    _choosingTeam = false;
    if (!team) {
        noTeam(SessionRefusal::NoTeamChosen);
        return;
    }
    joinTeam(*team);
}

void Session::joinTeam(const cluster_t &team)
{
    _teamId = team.id;
    _teamName = QString::fromStdString(team.name);
    _worker->joinCluster(static_cast<uint32_t>(team.id));
}

void Session::onPasswordChange(const QString &old)
{
    _frontEnd.passwordChangeDemanded(old);
}

void Session::onJoinRefused(SessionRefusal::Kind kind)
{
    if (!_sessionStarted) {
        // Set first, as for a refused login.
        _ended = true;
        _frontEnd.reportRefusal({kind});
        _worker->stop();
        return;
    }
    if (kind == SessionRefusal::TeamFull) {
        // The service may still count a dropped connection of ours: the
        // backoff tries again.
        _retryingFullTeam = true;
        _frontEnd.reportRefusal({kind, true, false, ++_fullStreak});
        _worker->stop();
        return;
    }
    // Any other refused rejoin would be refused at every attempt.
    _teamId = -1;
    endSession({kind, true});
}

void Session::onJoined(const Int32List_t &radios, cluster_security_level level)
{
    const bool first = !_sessionStarted;
    if (first)
        startSender();
    _joined = true;
    _backoff.joined();
    _fullStreak = 0;
    _retryingFullTeam = false;
    _radios = radios;
    setState(State::Joined);
    emit joined(radios, level, first);
    if (first && _login.openServer) {
        if (_login.interfaceEntry)
            openTelemetryServer();
        else
            qCDebug(lcSession) << "No usable interface: the telemetry server is not opened.";
    }
    _worker->requestClusterInvites();
    _sessionStarted = true;
}

void Session::startSender()
{
    if (!_login.interfaceEntry) {
        setUdpStatus(QStringLiteral("Down"));
        return;
    }
    _sender->setAddress(_login.interfaceEntry->address);
    _sender->start(QThread::InheritPriority);
    setUdpStatus(tr("Started"));
}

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

void Session::takeTraffic()
{
    const TrafficMap taken = _worker->takeTraffic();
    // A sender that cannot bind says why until it can.
    const int bindError = _sender->isRunning() ? _sender->bindError() : 0;
    if (bindError != 0) {
        setUdpStatus(unboundStatus(bindError));
        _senderUnbound = true;
    } else if (!taken.isEmpty()) {
        setUdpStatus(_sender->telemetryStatus());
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
