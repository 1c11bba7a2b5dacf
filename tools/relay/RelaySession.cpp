#include "RelaySession.h"

#include "RadioTraffic.h"
#include "RelayToolLog.h"
#include "TeamChoice.h"
#include "TelemetryServerConfig.h"
#include "UDPBroadcast.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimerEvent>

namespace kv {

namespace {

QString levelText(cluster_security_level sec)
{
    switch (sec) {
    case SecurityNormal:
        return QStringLiteral("Normal");
    case SecurityAdmin:
        return QStringLiteral("Admin");
    case SecuritySupervisor:
        return QStringLiteral("Supervisor");
    }
    return QString::number(int32_t(sec));
}

QString statusText(WorkerClient::Status status)
{
    switch (status) {
    case WorkerClient::Connecting:
        return QStringLiteral("Connecting...");
    case WorkerClient::Connected:
        return QStringLiteral("Connected");
    case WorkerClient::Disconnected:
        return QStringLiteral("Disconnected");
    }
    return QString();
}

} // namespace

RelaySession::RelaySession(const RelayOptions &options, const InterfaceEntry &interfaceEntry,
                           Printer print, QObject *parent)
    : QObject(parent), _options(options), _interface(interfaceEntry), _print(std::move(print)),
      _worker(new WorkerClient(this)), _sender(std::make_unique<UDPBroadcast>())
{
    _worker->setServiceEndpoint(_options.host, _options.port);
    _worker->setTelemetrySink(_sender.get());
    _sender->setBasePort(_options.udpBasePort);
    connectWorker();
}

RelaySession::~RelaySession()
{
    shutdown();
}

void RelaySession::connectWorker()
{
    connect(_worker, &WorkerClient::status, this, &RelaySession::onStatus);
    connect(_worker, &WorkerClient::error, this, &RelaySession::onError);
    connect(_worker, &WorkerClient::message, this,
            [this](const QString &msg) { _print(QStringLiteral("Warning: %1").arg(msg)); });
    connect(_worker, &WorkerClient::keepaliveReceived, this, [this] { _keepalive.reset(); });
    connect(_worker, &WorkerClient::notAllowed, this, [this] {
        _print(QStringLiteral("Error: Request rejected due to insufficient permissions."));
    });
    connect(_worker, &WorkerClient::admin, this, [this] {
        _print(QStringLiteral("Error: Cannot execute this command with this client."));
    });
    connect(_worker, &WorkerClient::requestFailed, this, [this](uint32_t, const QString &msg) {
        _print(QStringLiteral("Request Failed: %1").arg(msg));
    });
    connect(_worker, &WorkerClient::authenticationFailed, this, [this] {
        _print(QStringLiteral("Login: Authentication failed."));
        finish(ExitLoginRefused);
    });
    connect(_worker, &WorkerClient::authenticationNoCluster, this, [this] {
        _print(QStringLiteral("Login: Login successful, however you do are not assigned as a user "
                              "in a team. Please contact your team administrator."));
        finish(ExitNoTeam);
    });
    connect(_worker, &WorkerClient::changePassword, this, [this] {
        _print(QStringLiteral("Login: the service asks for a new password; change it with the "
                              "client, then start the relay again."));
        finish(ExitLoginRefused);
    });
    connect(_worker, &WorkerClient::authenticationClusters, this, &RelaySession::onTeams);
    connect(_worker, &WorkerClient::clusterJoined, this, &RelaySession::onJoined);
    connect(_worker, &WorkerClient::clusterInvites, this, &RelaySession::onInvites);
    connect(_worker, &WorkerClient::clusterNotFound, this,
            [this] { refuseJoin(QStringLiteral("Team not found.")); });
    connect(_worker, &WorkerClient::clusterNotYours, this, [this] {
        refuseJoin(QStringLiteral("You do not have access to this team. Contact the team "
                                  "manager to request access."));
    });
    connect(_worker, &WorkerClient::clusterFull, this, [this] {
        refuseJoin(QStringLiteral("Maximum connections to this team has been exceeded."));
    });
}

void RelaySession::start()
{
    _print(QStringLiteral("relay: %1 on %2, service %3:%4")
               .arg(_options.user, interfaceText(_interface), _options.host)
               .arg(_options.port));
    setUdpStatus(QStringLiteral("Offline"));
    if (_options.statsSeconds > 0)
        _statsTimer.start(int(_options.statsSeconds * 1000), this);
    _worker->start(_options.user, _options.password);
}

void RelaySession::shutdown()
{
    if (_shutDown)
        return;
    _shutDown = true;
    _finishing = true;
    _reconnectTimer.stop();
    _keepaliveTimer.stop();
    _statsTimer.stop();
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

void RelaySession::onStatus(WorkerClient::Status status)
{
    qCDebug(lcRelayTool).noquote() << QStringLiteral("Client Status: %1").arg(int32_t(status));
    const QString text = statusText(status);
    if (!text.isEmpty())
        _print(QStringLiteral("status: %1").arg(text));
    if (status == WorkerClient::Connected) {
        _keepalive.reset();
        _keepaliveTimer.start(KeepaliveWatch::KEEPALIVE_INTERVAL_MS, this);
    } else if (status == WorkerClient::Disconnected) {
        _keepaliveTimer.stop();
        _worker->stop();
        _joined = false;
        setUdpStatus(QStringLiteral("Offline"));
        if (!_finishing)
            scheduleReconnect();
    }
}

void RelaySession::onError(const QString &text)
{
    qCDebug(lcRelayTool).noquote() << "Client error: " + text;
    // A refused session ends with the service closing the connection.
    if (!_finishing)
        _print(QStringLiteral("error: %1").arg(text));
    _worker->stop();
}

void RelaySession::onTeams()
{
    if (_joined)
        return;
    if (_rememberedTeam >= 0) {
        _worker->joinCluster(static_cast<uint32_t>(_rememberedTeam));
        return;
    }
    QString reason;
    const std::optional<cluster_t> team = chooseTeam(_worker->clusters(), _options.team, reason);
    if (!team) {
        _print(QStringLiteral("Team: %1").arg(reason));
        finish(ExitNoTeam);
        return;
    }
    _rememberedTeam = team->id;
    _teamName = QString::fromStdString(team->name);
    _print(QStringLiteral("joining team %1 (%2)").arg(_teamName).arg(team->id));
    _worker->joinCluster(static_cast<uint32_t>(team->id));
}

void RelaySession::onJoined(const Int32List_t &serials, cluster_security_level sec)
{
    if (!_sessionStarted)
        startSender();
    _joined = true;
    _backoff.joined();
    _print(QStringLiteral("joined team %1: %2 radios, level %3 (%4)")
               .arg(_teamName)
               .arg(serials.size())
               .arg(int32_t(sec))
               .arg(levelText(sec)));
    // The traffic view starts again from zero at every join.
    _traffic.clear();
    for (const int32_t serial : serials)
        _traffic.insert(serial, RadioTotals{});
    if (!_sessionStarted && _options.openServer)
        openTelemetryServer(serials);
    _worker->requestClusterInvites();
    _sessionStarted = true;
}

void RelaySession::startSender()
{
    _sender->setAddress(_interface.address);
    _sender->start(QThread::InheritPriority);
    setUdpStatus(QStringLiteral("Started"));
    _print(QStringLiteral("interface: %1").arg(interfaceText(_interface)));
}

void RelaySession::openTelemetryServer(const Int32List_t &serials)
{
    _serverConfig.reset();
    _serverConfig = std::make_unique<TelemetryServerConfig>(
        _interface.name, _teamName, serials.data(), static_cast<unsigned>(serials.size()),
        _options.udpBasePort);
    if (!_options.serverProgram.isEmpty())
        _serverConfig->setServerProgram(_options.serverProgram);
    _serverConfig->launch();
    const QString message = TelemetryServerConfig::statusMessage(_serverConfig->status());
    if (message.isEmpty())
        _print(QStringLiteral("telemetry server started: %1 -f %2")
                   .arg(_serverConfig->serverProgram(), _serverConfig->filePath()));
    else
        _print(QStringLiteral("Error: %1").arg(message));
}

void RelaySession::takeTraffic()
{
    const TrafficMap taken = _worker->takeTraffic();
    if (taken.isEmpty())
        return;
    setUdpStatus(_sender->telemetryStatus());
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        RadioTotals &totals = _traffic[it.key()];
        totals.bytes += it->bytes;
        totals.packets += it->packets;
        if (it->lastRx.isValid())
            totals.lastRx = it->lastRx;
    }
}

void RelaySession::onInvites(const ClusterVector_t &invites)
{
    if (invites.empty())
        return;
    _print(QStringLiteral("Team Invites: pending invitations to %1; review them in the client.")
               .arg(teamListText(invites)));
}

void RelaySession::refuseJoin(const QString &text)
{
    _print(QStringLiteral("Team: %1").arg(text));
    if (_sessionStarted)
        _worker->stop();
    else
        finish(ExitNoTeam);
}

void RelaySession::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == _worker->refreshTimerId()) {
        takeTraffic();
    } else if (id == _keepaliveTimer.timerId()) {
        keepaliveTick();
    } else if (id == _reconnectTimer.timerId()) {
        _reconnectTimer.stop();
        _worker->reconnect();
    } else if (id == _statsTimer.timerId()) {
        printTraffic();
    }
}

void RelaySession::keepaliveTick()
{
    if (!_worker->isRunning())
        return;
    if (_keepalive.tick() == KeepaliveWatch::Action::Send) {
        _worker->sendKeepalive();
        return;
    }
    _print(QStringLiteral("keepalive: no answer from the service, dropping the connection"));
    _worker->stop();
}

void RelaySession::scheduleReconnect()
{
    const int attempt = _backoff.attempts() + 1;
    const int delay = _backoff.nextDelay();
    _print(QStringLiteral("reconnecting in %1 s (attempt %2)").arg(delay / 1000.0).arg(attempt));
    _reconnectTimer.start(delay, this);
}

void RelaySession::finish(int exitCode)
{
    _finishing = true;
    _reconnectTimer.stop();
    _worker->stop();
    emit finished(exitCode);
}

void RelaySession::setUdpStatus(const QString &text)
{
    if (text == _udpStatus)
        return;
    _udpStatus = text;
    _print(QStringLiteral("UDP: %1").arg(text));
}

void RelaySession::printTraffic()
{
    uint64_t packets = 0;
    for (auto it = _traffic.cbegin(); it != _traffic.cend(); ++it) {
        packets += it->packets;
        _print(QStringLiteral("traffic: radio %1: %2, %3 packets, last %4")
                   .arg(it.key())
                   .arg(formatTrafficBytes(it->bytes))
                   .arg(it->packets)
                   .arg(it->lastRx.isValid() ? it->lastRx.toLocalTime().toString(Qt::TextDate)
                                             : QStringLiteral("Never")));
    }
    _print(QStringLiteral("traffic: total %1 packets").arg(packets));
}

} // namespace kv
