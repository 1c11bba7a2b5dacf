#pragma once

#include "LogFile.h"
#include "LoginHandshake.h"
#include "Message.h"
#include "Records.h"
#include "TelemetryIntake.h"
#include "TelemetrySink.h"
#include "TrafficCounter.h"
#include "WorkerConnection.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kv {

class MessageReceiver;

// The service connection: a thread whose run() owns one TCP connection from
// connect to drop, turning the service's messages into signals. The thread
// is joined by wait() (and before the next run starts), so all it did is
// ordered before what follows. It is made
// of three pieces: the connection (connect, wait, the request queue; the
// socket's only writer is the worker thread), the login handshake (the
// credentials, the key, the challenge) and the telemetry intake (admission,
// batches, counters, the sink). The requests and the handlers are here, in
// one place. Requests of any thread are queued and written by the worker
// thread, so a request never waits on the network; stop() wakes the worker
// out of a connect or a wait.
class WorkerClient : public QObject
{
    Q_OBJECT

public:
    enum Status : int32_t
    {
        Connecting = 1,
        Connected = 2,
        Disconnected = 3,
    };
    Q_ENUM(Status)

    static constexpr uint16_t SERVICE_PORT = WorkerConnection::SERVICE_PORT;
    // The worker's log, in the log directory.
    static constexpr const char *LOG_FILE = "logwc.txt";
    // Framing errors in a row that end a connection which has lost step.
    static constexpr int BAD_MAGIC_LIMIT = 8;

    explicit WorkerClient(QObject *parent = nullptr);
    ~WorkerClient() override;

    // Endpoint and vendor address, set before start(); tests pass a free port.
    void setServiceEndpoint(const QString &host, uint16_t port = SERVICE_PORT);
    void setDownloadAddress(const QString &address);
    // Bound on the wait for room for queued requests; tests shorten it.
    void setWriteCompletionTimeout(int ms);
    // Bound on resolving and connecting, in all.
    void setConnectTimeout(int ms);
    // A login with new credentials: the password key is derived once for
    // them and reused by every login of reconnect(). The login's telemetry
    // goes to sink, which each run opens at its join and closes at its end;
    // it is kept until the next start(). Without one telemetry is only
    // counted.
    bool start(const QString &user, const QString &password, TelemetrySink *sink = nullptr);
    bool reconnect();
    // The id of the run last started; each run stamps its status, errors and
    // failures with it.
    int runId() const { return _run; }
    void stop();
    // Whether a run's thread is under way.
    bool isRunning() const;
    // Waits for the run's thread to end, at most timeoutMs (forever when
    // negative); true once it has ended.
    bool wait(int timeoutMs = -1);
    // Wipes the password and its key (log-out); reconnect() then fails.
    void forgetCredentials();

    // The team list of the last CLUSTER_LIST.
    ClusterVector_t clusters() const;

    // Traffic counters: counted on the worker thread as telemetry is handed
    // on, taken by the session at its refresh (TelemetryIntake).
    TrafficMap takeTraffic();

    // Requests.
    void sendKeepalive();
    void joinCluster(uint32_t cluster);
    void requestClusterInvites();
    void answerClusterInvites(bool accept);
    void requestClusterUsers();
    void removeClusterUser(int32_t user);
    void updateClusterUser(int32_t user, cluster_security_level sec);
    void requestClusterUserRadios(int32_t user);
    void setClusterUserRadio(int32_t cmd, int32_t user, int32_t radio);
    void resetPassword(int32_t user);
    void sendPasswordChange(const QString &oldPassword, const QString &newPassword);
    void checkUserExists(const QString &email);
    void registerUser(const user_t &user);
    void addClusterUser(int32_t user, int32_t level);

signals:
    // run: the runId() of the run that emitted; those of a replaced run may
    // arrive after the next run has started.
    void status(kv::WorkerClient::Status status, int run);
    // A fault's words, to show and log. What the fault means follows as
    // connectionFailed, or versionRefused for an out-of-date client.
    void error(QString str, int run);
    // Why the connection could not be made, ended, or can no longer serve
    // the login: the run is to be stopped.
    void connectionFailed(kv::ConnectionCause cause, int run);
    // The service speaks another protocol version; the client is out of date.
    void versionRefused(QString downloadAddress);
    void message(QString msg);
    void ack(uint32_t what);
    void notAllowed(uint32_t what);
    void keepaliveReceived();
    void authenticationFailed();
    void authenticationNoCluster();
    void authenticationClusters();
    void changePassword(QString old);
    void changedPassword();
    void passwordReset(int32_t user_id, QString new_pw);
    void clusterNotFound();
    void clusterNotYours();
    void clusterFull();
    void clusterJoined(kv::Int32List_t serials, kv::cluster_security_level sec);
    void clusterInvites(kv::ClusterVector_t clusters);
    void clusterUsers(int32_t me, kv::ClusterUserVector_t users, kv::ClusterUserVector_t invites);
    void clusterUserRemoved(int32_t user);
    void clusterUserUpdated(int32_t user_id, kv::cluster_security_level sec);
    void clusterUserRadios(int32_t user_id, QString name, kv::Int32List_t all,
                           kv::Int32List_t assigned);
    void clusterUserRadioAssigned(int32_t user_id, int32_t serial_number);
    void clusterUserRadioUnassigned(int32_t user_id, int32_t serial_number);
    void requestFailed(uint32_t what, QString msg);
    void clusterUserExists(QString email, int32_t user_id);
    void userAddResponse(kv::user_t user, QString pw);
    void admin();

private:
    void run();
    // Runs receive steps while a whole packet is buffered, then hands the
    // telemetry on; false when the connection is to end.
    bool receiveBuffered(MessageReceiver &receiver);
    bool processIncoming(MessageReceiver &receiver);
    // Queues the message for the worker thread and wipes its blobs.
    void sendMessage(Message &message);
    void fail(const QString &text, ConnectionCause cause);
    void reportWriteFailure();
    bool launch(const std::function<bool()> &prepare, const QString &logLine);
    bool runningFlag() const;
    void log(const QString &text);
    void registerHandlers(MessageReceiver &receiver);

    // Inbound handlers, one per handled type code.
    void onAck(const Message &m);
    void onNotAllowed(const Message &m);
    void onFailed(const Message &m);
    void onVersion(const Message &m);
    void onChangePassword(const Message &m);
    void onResetPassword(const Message &m);
    void onGoodbye(const Message &m);
    void onNoCluster(const Message &m);
    void onClusterInvites(const Message &m);
    void onClusterList(const Message &m);
    void onClusterNotFound(const Message &m);
    void onClusterNotYours(const Message &m);
    void onClusterFull(const Message &m);
    void onClusterRadios(const Message &m);
    void onClusterUsers(const Message &m);
    void onClusterUserRemove(const Message &m);
    void onClusterUserUpdate(const Message &m);
    void onClusterUserRadios(const Message &m);
    void onClusterUserRadioSec(const Message &m);
    void onTelemetry(const Message &m);
    void onKeepalive(const Message &m);
    void onUserExists(const Message &m);
    void onUserJoinCluster(const Message &m);
    void onAdmin(const Message &m);

    // Guards the running flag, the log, the team list and the download
    // address.
    mutable QMutex _lock;
    bool _running = false;
    // Written by launch() while no run's thread is under way; read by the run.
    int _run = 0;
    LogFile _log;
    ClusterVector_t _clusters;
    QString _downloadAddress;
    int _badMagicRun = 0; // worker thread only
    WorkerConnection _connection;
    LoginHandshake _login;
    TelemetryIntake _intake;

    // The run's thread; _threadLock guards _threadRunning.
    std::thread _thread;
    mutable std::mutex _threadLock;
    std::condition_variable _threadEnded;
    bool _threadRunning = false;
};

} // namespace kv

Q_DECLARE_METATYPE(kv::WorkerClient::Status)
