#pragma once

#include "InterfaceEntry.h"
#include "KeepaliveWatch.h"
#include "ReconnectBackoff.h"
#include "Records.h"
#include "RelayPort.h"
#include "SessionFrontEnd.h"
#include "TcpSocket.h"
#include "TrafficCounter.h"
#include "WorkerClient.h"

#include <QBasicTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv {

class TelemetryServerConfig;
class UDPBroadcast;

// How a session reaches the service and relays; tests shorten and redirect.
struct SessionConfig
{
    QString host;
    uint16_t port = WorkerClient::SERVICE_PORT;
    QString downloadAddress;
    uint16_t udpBasePort = UDP_BASE_PORT;
    int keepaliveInterval = KeepaliveWatch::KEEPALIVE_INTERVAL_MS;
    // Empty: the telemetry server's default program.
    QString serverProgram;
    // Where the telemetry-server configuration is written; empty: the
    // working directory.
    QString serverConfigDirectory;
    // Whether a service that cannot be reached before the first join is
    // tried again with the backoff, or left until the next login.
    bool retryBeforeFirstJoin = false;
    // Resolving and connecting to the service, in all.
    int connectTimeoutMs = TcpSocket::CONNECT_TIMEOUT_MS;
};

// What one login asks for.
struct LoginRequest
{
    QString user;
    QString password;
    // Nothing: there is no usable interface, and telemetry is not re-sent.
    std::optional<InterfaceEntry> interfaceEntry;
    // Write the telemetry-server configuration and start the server at the
    // first join.
    bool openServer = false;
};

// One session with the service, the same for every front-end: login, team
// choice, join, the telemetry sender, keepalives, the drop, the backoff, the
// rejoin and the refusals. It owns the worker, the sender and the
// telemetry-server configuration; the front-end decides what the session
// cannot (see SessionFrontEnd) and shows what the signals report.
//
// Policy: a refused login, a refused client version and a refused rejoin
// other than a full team end the session until a fresh login. A full team at
// a rejoin is tried again with the backoff. A refusal at the first join stops
// the connection.
class Session : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        LoggedOut,        // no login, or a refusal ended the last one
        Connecting,       // a run is under way, no team joined yet
        Joined,           // a team is joined and telemetry is relayed
        Disconnected,     // the connection ended and nothing restarts it
        Reconnecting,     // the backoff's next attempt is scheduled
        TeamFullRetrying, // as Reconnecting, after the team was full
        OutOfDate,        // the service refused the client's version
    };
    Q_ENUM(State)

    // The longest shutdown() waits for the sender to send what is queued:
    // well inside the 2 s that quitting may take.
    static constexpr int DRAIN_TIMEOUT_MS = 1000;

    Session(const SessionConfig &config, SessionFrontEnd &frontEnd, QObject *parent = nullptr);
    ~Session() override;

    State state() const { return _state; }
    // A team was joined since the last login or logout: drops are followed
    // by reconnections.
    bool hasJoinedOnce() const { return _sessionStarted; }
    // The worker, for the requests that are not part of the session rules
    // (team administration, invitations).
    WorkerClient *worker() const { return _worker; }
    // The interface and team of the current session; empty before a join.
    std::optional<InterfaceEntry> interfaceEntry() const { return _login.interfaceEntry; }
    QString teamName() const { return _teamName; }
    int32_t teamId() const { return _teamId; }
    Int32List_t radios() const { return _radios; }
    // "Offline", "Started", "Transmitting", "Down", or "Down — " and why
    // the sender cannot bind its port.
    QString udpStatus() const { return _udpStatus; }
    // Connections that followed a drop since the session began.
    int reconnections() const { return _reconnections; }
    // Packets the sender could not send.
    uint64_t udpSendFailures() const;

    // Starts a run with fresh credentials, which the worker keeps; false
    // while a run is under way.
    bool logIn(const LoginRequest &request);
    // Ends the run and stops the sender; the team is forgotten and nothing
    // reconnects until the next logIn(). The telemetry server is left running.
    void logOut();
    // Leaves the team and logs in again, asking the front-end for the team.
    void switchTeam();
    // Makes a scheduled reconnection attempt at once.
    void retryNow();
    // Answers a demanded password change.
    void changePassword(const QString &current, const QString &newPassword);
    // Ends the run and stops the sender after it has sent what has arrived
    // (at most DRAIN_TIMEOUT_MS).
    void shutdown();

signals:
    void stateChanged(kv::Session::State state);
    // The worker's status of the current run; ends of replaced runs are not
    // reported.
    void connectionStatus(kv::WorkerClient::Status status);
    // An error of the current run; none once a refusal or logout has ended it.
    void connectionError(const QString &text);
    void udpStatusChanged(const QString &status);
    // A team was joined; first is true at the session's first join.
    void joined(kv::Int32List_t radios, kv::cluster_security_level level, bool first);
    void keepaliveLost();
    // The attempt-th reconnection follows in delayMs.
    void reconnectScheduled(int delayMs, int attempt);
    // A refusal ended the session; the front-end may offer a fresh login.
    void loginNeeded();
    // The telemetry server was started with this configuration file.
    void telemetryServerOpened(const QString &program, const QString &configFile);
    // The telemetry server could not be opened; the text says why.
    void telemetryServerFailed(const QString &text);
    // Counts the worker took since the last report, every refresh interval.
    void trafficTaken(const kv::TrafficMap &taken);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void connectWorker();
    void setState(State state);
    void setUdpStatus(const QString &status);
    void onStatus(WorkerClient::Status status);
    void onError(const QString &text);
    void onTeams();
    void onJoined(const Int32List_t &radios, cluster_security_level level);
    // Reports the worker's counters and the status of the telemetry they stand for.
    void takeTraffic();
    // The UDP status while the sender cannot bind its port.
    QString unboundStatus(int error) const;
    void onPasswordChange(const QString &old);
    void onJoinRefused(SessionRefusal::Kind kind);
    void joinTeam(const cluster_t &team);
    void noTeam(SessionRefusal::Kind kind);
    // A final refusal: the run ends and nothing reconnects.
    void endSession(const SessionRefusal &refusal);
    void startSender();
    void openTelemetryServer();
    void keepaliveTick();
    void scheduleReconnect();
    void reconnectNow();
    // Counts a run the worker started; false when it did not start one.
    bool runStarted(bool started);

    SessionConfig _config;
    SessionFrontEnd &_frontEnd;
    WorkerClient *_worker;
    std::unique_ptr<UDPBroadcast> _sender;
    std::unique_ptr<TelemetryServerConfig> _serverConfig;
    LoginRequest _login;
    State _state = State::LoggedOut;
    QString _udpStatus;
    // The UDP status says why the sender is not bound.
    bool _senderUnbound = false;
    KeepaliveWatch _keepalive;
    QBasicTimer _keepaliveTimer;
    ReconnectBackoff _backoff;
    QBasicTimer _reconnectTimer;
    // The sender runs from the first join to the logout.
    bool _sessionStarted = false;
    bool _joined = false;
    // The front-end is choosing the team; a repeated list meanwhile is ignored.
    bool _choosingTeam = false;
    // A refusal or a logout: no reconnection until a fresh login.
    bool _ended = false;
    bool _outOfDate = false;
    // The team full at the last rejoin attempts, in a row.
    int _fullStreak = 0;
    bool _retryingFullTeam = false;
    int _reconnections = 0;
    bool _reconnecting = false;
    // Runs started and not yet ended by their Disconnected: a Disconnected
    // that leaves others in flight belongs to an earlier run.
    int _runsInFlight = 0;
    int32_t _teamId = -1;
    QString _teamName;
    Int32List_t _radios;
};

} // namespace kv
