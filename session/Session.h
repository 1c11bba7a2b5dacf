#pragma once

#include "ConnectionCause.h"
#include "InterfaceEntry.h"
#include "KeepaliveWatch.h"
#include "ReconnectBackoff.h"
#include "Records.h"
#include "RelayPort.h"
#include "SessionClock.h"
#include "SessionFrontEnd.h"
#include "SessionState.h"
#include "TrafficCounter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv {

class TelemetryServerConfig;
class UDPBroadcast;
class WorkerClient;

// How a session reaches the service and relays; tests shorten and redirect.
struct SessionConfig
{
    // The service's port unless a setting names another.
    static constexpr uint16_t SERVICE_PORT = 13000;
    static constexpr int CONNECT_TIMEOUT_MS = 10000;
    static constexpr int TRAFFIC_REFRESH_MS = 50;

    QString host;
    uint16_t port = SERVICE_PORT;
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
    int connectTimeoutMs = CONNECT_TIMEOUT_MS;
    // How often the worker's counters are taken, reported (trafficTaken)
    // and the UDP status set from them while the worker runs.
    int trafficRefreshMs = TRAFFIC_REFRESH_MS;
    // The time the session's timers and backoff run on.
    std::shared_ptr<SessionClock> clock = SessionClock::steady();
};

// What one login asks for.
struct LoginRequest
{
    QString user;
    QString password;
    // The service to log in to; an empty host: the configuration's.
    QString host;
    uint16_t port = SessionConfig::SERVICE_PORT;
    // Nothing: there is no usable interface, and telemetry is not re-sent.
    std::optional<InterfaceEntry> interfaceEntry;
    // Write the telemetry-server configuration and start the server at the
    // first join.
    bool openServer = false;
};

// One session with the service, the same for every front-end: login, team
// choice, join, the telemetry sender, keepalives, the drop, the backoff, the
// rejoin, the refusals, and the requests of team administration and
// invitations. It owns the worker, the sender and the telemetry-server
// configuration; the front-end decides what the session cannot (see
// SessionFrontEnd) and renders the state and the answers the signals report.
//
// Where the session is lives in one SessionState, changed by nextState() only
// and reported by stateChanged(). Policy: a refused login, a refused client
// version and a refused rejoin other than a full team end the session until a
// fresh login. A full team at a rejoin is tried again with the backoff. A
// refusal at the first join stops the connection. A login without a team
// ends once its invitations are answered (or there are none).
class Session : public QObject
{
    Q_OBJECT

public:
    Session(const SessionConfig &config, SessionFrontEnd &frontEnd, QObject *parent = nullptr);
    ~Session() override;

    // The names of the log files the worker and the sender write.
    static QStringList logFiles();

    const SessionState &state() const { return _state; }
    SessionState::Phase phase() const { return _state.phase; }
    // The interface and team of the current session; empty before a join.
    std::optional<InterfaceEntry> interfaceEntry() const { return _login.interfaceEntry; }
    QString teamName() const { return _teamName; }
    // The service of the current or last login.
    QString serviceHost() const { return _host; }
    uint16_t servicePort() const { return _port; }
    int32_t teamId() const { return _state.team; }
    Int32List_t radios() const { return _radios; }
    // The account's teams, as the service listed them at the login.
    ClusterVector_t teams() const;
    // A connection is open or being opened: requests can be sent.
    bool isConnected() const;
    // "Offline", "Started", "Transmitting", "Down", or "Down — " and why
    // the sender cannot bind its port.
    QString udpStatus() const { return _udpStatus; }
    // Connections that followed a drop since the session began.
    int reconnections() const { return _reconnections; }
    // Milliseconds until the reconnection attempt that state schedules
    // (SessionState::reconnectAt, on this session's clock); -1 for none.
    qint64 reconnectRemainingMs(const SessionState &state) const;
    qint64 reconnectRemainingMs() const { return reconnectRemainingMs(_state); }
    // Packets the sender could not send.
    uint64_t udpSendFailures() const;

    // Starts a run with fresh credentials, which the worker keeps; false
    // while a run is under way.
    bool logIn(const LoginRequest &request);
    // Ends the run, which closes the sender; the team is forgotten and nothing
    // reconnects until the next logIn(). The telemetry server is left running.
    void logOut();
    // Leaves the joined team for team, which the next run joins.
    void switchTeam(const cluster_t &team);
    // The front-end's answer to teamChoiceNeeded(); nothing: none was chosen.
    void chooseTeam(const std::optional<cluster_t> &team);
    // The cause in words for the screen ("connection refused", "no answer
    // within 10 s", ...).
    QString causeText(ConnectionCause cause) const;
    // A refresh tick brought forward: while a run's refresh runs, takes
    // and reports its counters as the tick does. For a front-end whose output
    // needs counts fresher than trafficRefreshMs.
    void refreshTraffic();
    // Makes a scheduled reconnection attempt at once; should it fail, the
    // backoff starts over at its first step.
    void retryNow();
    // Answers a demanded password change.
    void changePassword(const QString &current, const QString &newPassword);
    // Ends the run and waits for it; the sender sends what has arrived as far
    // as its socket takes it without waiting.
    void shutdown();

    // Team administration; the answers come as the signals below.
    void requestTeamMembers();
    void removeMember(int32_t user);
    void setMemberLevel(int32_t user, cluster_security_level level);
    void resetPassword(int32_t user);
    void requestMemberRadios(int32_t user);
    void assignRadio(int32_t user, int32_t serial);
    void unassignRadio(int32_t user, int32_t serial);
    void lookUpUser(const QString &email);
    void registerUser(const user_t &user);
    void addMember(int32_t user, int32_t level);
    // The pending invitations, accepted or rejected as a whole.
    void answerInvitations(bool accept);

signals:
    // The step from before to state; refusalOf(before, state) is what it
    // refused, if anything.
    void stateChanged(const kv::SessionState &state, const kv::SessionState &before);
    // An error of the current run, in words to show and log; none once the
    // session has ended.
    void connectionError(const QString &text);
    // Why the current run's connection failed or ended (the keepalives
    // unanswered included); the run is stopped for it. None once the session
    // has ended.
    void connectionFailed(kv::ConnectionCause cause);
    void udpStatusChanged(const QString &status);
    // A team was joined; first is true at the session's first join.
    void joined(kv::Int32List_t radios, kv::cluster_security_level level, bool first);
    void keepaliveLost();
    // The telemetry server was started with this configuration file.
    void telemetryServerOpened(const QString &program, const QString &configFile);
    // The telemetry server could not be opened; the text says why.
    void telemetryServerFailed(const QString &text);
    // Counts the worker took since the last report, every refresh interval.
    void trafficTaken(const kv::TrafficMap &taken);

    // The service refused this client's version; the new one is at the address.
    void versionRefused(const QString &downloadAddress);
    // The account is one this client cannot serve.
    void notServed();
    void notAllowed();
    // A notice of the service's own.
    void serviceMessage(const QString &text);
    void passwordChanged();
    void invitations(const kv::ClusterVector_t &teams);
    // The service took the answer given to the invitations.
    void invitationsAnswered(bool accepted);
    // A request failed; what is the request's type code.
    void requestFailed(uint32_t what, const QString &text);
    void teamMembers(int32_t me, const kv::ClusterUserVector_t &members,
                     const kv::ClusterUserVector_t &invited);
    void memberRemoved(int32_t user);
    void memberLevelSet(int32_t user, kv::cluster_security_level level);
    void passwordWasReset(int32_t user, const QString &password);
    void memberRadios(int32_t user, const QString &name, const kv::Int32List_t &all,
                      const kv::Int32List_t &assigned);
    void radioAssigned(int32_t user, int32_t serial);
    void radioUnassigned(int32_t user, int32_t serial);
    // The answer to lookUpUser(): 0 no account, negative a member already.
    void userLookedUp(const QString &email, int32_t user);
    // registerUser() made the account, with its first-login password.
    void userRegistered(const kv::user_t &user, const QString &password);
    // addMember() invited the account to the team.
    void memberAdded();

private:
    void connectWorker();
    // Connects a worker signal that carries no run id to slot (a member or a
    // functor), dropping what replaced runs emitted.
    template <typename... Args, typename Slot>
    void followRun(void (WorkerClient::*signal)(Args...), Slot slot);
    void connectAnswers();
    // Steps the state with the event; returns the state before.
    SessionState apply(const SessionEvent &event);
    // Stops the run when the state has ended; true when it has.
    bool endRunIfEnded();
    void setUdpStatus(const QString &status);
    void onStatus(ConnectionStatus status);
    void onConnectionFailed(ConnectionCause cause);
    void onVersionRefused(const QString &downloadAddress);
    void onTeams();
    void onNoTeam();
    // A login without a team: reported, and its invitations asked for.
    void becomeTeamless(const SessionEvent &event);
    void onJoined(const Int32List_t &radios, cluster_security_level level);
    void onAck(uint32_t what);
    void onFailed(uint32_t what, const QString &text);
    void onInvitations(const ClusterVector_t &teams);
    void onNotServed();
    // Reports the worker's counters and the status of the telemetry they stand for.
    void takeTraffic();
    // The UDP status while the sender cannot bind its port.
    QString unboundStatus(int error) const;
    void refuse(SessionState::Reason reason);
    void joinTeam(const cluster_t &team);
    void openTelemetryServer();
    void keepaliveTick();
    void scheduleReconnect();
    void reconnectNow();
    // Makes a run the worker started the current one and starts the traffic
    // refresh; false when it did not start one.
    bool runStarted(bool started);
    // Asks the worker to end its run; the traffic refresh stops.
    void stopRun();

    SessionConfig _config;
    SessionFrontEnd &_frontEnd;
    WorkerClient *_worker;
    // The current login's sender; none without a usable interface.
    std::unique_ptr<UDPBroadcast> _sender;
    // Packets the senders of earlier logins could not send.
    uint64_t _earlierSendFailures = 0;
    std::unique_ptr<TelemetryServerConfig> _serverConfig;
    LoginRequest _login;
    QString _host;
    uint16_t _port = SessionConfig::SERVICE_PORT;
    SessionState _state;
    QString _udpStatus;
    // The UDP status says why the sender is not bound.
    bool _senderUnbound = false;
    KeepaliveWatch _keepalive;
    std::unique_ptr<SessionClock::Timer> _keepaliveTimer;
    ReconnectBackoff _backoff;
    std::unique_ptr<SessionClock::Timer> _reconnectTimer;
    // Takes the worker's counters while a run is under way.
    std::unique_ptr<SessionClock::Timer> _refreshTimer;
    int _reconnections = 0;
    // The worker's id of the current run: the status, errors and failures
    // of other runs are late ones of runs it replaced.
    int _run = 0;
    // The last run whose end (its Disconnected status) has been delivered. A
    // run's signals all come before its end, so while an earlier run's end is
    // still due, what arrives without a run id is that run's.
    int _endedRun = 0;
    // The answer last given to the invitations.
    bool _invitationsAccepted = false;
    QString _teamName;
    Int32List_t _radios;
};

} // namespace kv
