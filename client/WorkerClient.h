#pragma once

#include "LogFile.h"
#include "Message.h"
#include "Records.h"
#include "TelemetrySink.h"
#include "TrafficCounter.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kv {

class MessageReceiver;
class TcpSocket;
namespace platform {
class Waker;
}

// The service connection: a thread whose run() owns one TCP connection from
// connect to drop, turning the service's messages into signals. Requests are
// called on the GUI thread and written on the calling thread as far as the
// socket takes them; the worker thread sends the rest, so a request never
// waits on the network. stop() wakes the worker out of a connect or a wait.
class WorkerClient : public QThread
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

    static constexpr uint16_t SERVICE_PORT = 13000;
    // The worker's log, in the log directory.
    static constexpr const char *LOG_FILE = "logwc.txt";
    static constexpr int SELECT_TIMEOUT_MS = 1000;
    static constexpr int REFRESH_INTERVAL_MS = 50;
    // The most packets collected before they are handed on.
    static constexpr size_t TELEMETRY_BATCH = 256;
    // How long the worker may take to send what the socket did not take at
    // once before the connection is given up.
    static constexpr int WRITE_COMPLETION_TIMEOUT_MS = 2000;
    // Requests waiting for room beyond this are dropped.
    static constexpr int PENDING_WRITE_LIMIT = 256 * 1024;
    // Framing errors in a row that end a connection which has lost step.
    static constexpr int BAD_MAGIC_LIMIT = 8;
    // Radios outside the joined team's list whose telemetry is taken per
    // join; telemetry of further radios is dropped.
    static constexpr int EXTRA_SERIAL_LIMIT = 1024;
    // Dropped radios named in a debug line, at most.
    static constexpr int DROPPED_SERIAL_REPORT_LIMIT = 64;

    explicit WorkerClient(QObject *parent = nullptr);
    ~WorkerClient() override;

    // Endpoint and vendor address, set before start(); tests pass a free port.
    void setServiceEndpoint(const QString &host, uint16_t port = SERVICE_PORT);
    void setDownloadAddress(const QString &address);
    // Bound on finishing a partly accepted write; tests shorten it.
    void setWriteCompletionTimeout(int ms);
    // Bound on resolving and connecting, in all.
    void setConnectTimeout(int ms);
    // Where telemetry goes, set before start() and kept until the thread has
    // ended; without one telemetry is only counted.
    void setTelemetrySink(TelemetrySink *sink);

    // A login with new credentials: the password key is derived once for
    // them and reused by every login of reconnect().
    bool start(const QString &user, const QString &password);
    bool reconnect();
    void stop();
    // Wipes the password and its key (log-out); reconnect() then fails.
    void forgetCredentials();

    // The team list of the last CLUSTER_LIST.
    ClusterVector_t clusters() const;

    // Traffic counters: counted on the worker thread as telemetry is handed
    // on, taken by the window.
    TrafficMap takeTraffic();
    // The refresh timer's id, so the parent can tell its events apart.
    int refreshTimerId() const { return _refreshTimer.timerId(); }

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
    void status(kv::WorkerClient::Status status);
    void error(QString str);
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

protected:
    void run() override;

private:
    enum class WriteResult
    {
        Sent,         // sent, or handed to the worker thread to finish
        Dropped,      // too much already waits for room: the request is lost
        Failed,       // the connection can no longer be written to
        NoConnection, // nothing sent: no open connection
    };

    // Runs receive steps while a whole packet is buffered, then hands the
    // telemetry on; false when the connection is to end.
    bool receiveBuffered(MessageReceiver &receiver);
    bool processIncoming(MessageReceiver &receiver);
    // Sends the message and wipes its blobs and its packed bytes.
    void sendMessage(Message &message);
    WriteResult writePacket(Message &message);
    // On the worker thread: sends what requests left; false when the
    // connection can no longer be written to or the time is up.
    bool flushPendingWrite();
    bool hasPendingWrite();
    void clearPendingWrite();
    // Counts the collected telemetry and hands it to the sink.
    void handOnTelemetry();
    void reportWriteFailure();
    // Whether telemetry of the radio is taken; the caller holds _lock.
    bool admitTelemetry(int32_t serial);
    bool launch(const std::function<bool()> &prepare, const QString &logLine);
    bool runningFlag() const;
    void log(const QString &text);
    QObject *timerTarget();
    std::unique_ptr<TcpSocket> connectSocket();
    void releaseSocket();
    void registerHandlers(MessageReceiver &receiver);
    std::optional<Message> buildAuthenticate(const QByteArray &challenge);
    void discardChallenge();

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

    mutable QMutex _lock;
    QString _user;
    QString _password;
    // Derived from _user and _password at the first login, then reused.
    QByteArray _passwordKey;
    ClusterVector_t _clusters;
    TrafficMap _traffic;
    QSet<int32_t> _teamSerials;
    QSet<int32_t> _extraSerials;
    QSet<int32_t> _reportedDroppedSerials;
    bool _extraLimitLogged = false;
    int _badMagicRun = 0; // worker thread only
    int _connectTimeoutMs;
    std::unique_ptr<platform::Waker> _waker;
    TelemetrySink *_telemetrySink = nullptr;
    // Collected on the worker thread between hand-overs.
    TelemetryBatch _telemetryBatch;
    QBasicTimer _refreshTimer;
    std::unique_ptr<TcpSocket> _socket;
    bool _running = false;
    QByteArray _challenge;
    LogFile _log;
    QString _host;
    uint16_t _port = SERVICE_PORT;
    QString _downloadAddress;
    // A new password sent with CHANGE_PW and its key, stored once the
    // service confirms it.
    QString _pendingPassword;
    QByteArray _pendingKey;
    // Orders every write against the socket's release and the reader's
    // close on a peer's shutdown. Taken after _lock, never before it.
    QMutex _writeLock;
    bool _writeFailed = false;
    int _writeCompletionTimeoutMs = WRITE_COMPLETION_TIMEOUT_MS;
    // Bytes of whole packets the socket has not taken yet, from
    // _pendingOffset on; sent by the worker thread before anything else.
    QByteArray _pendingWrite;
    qsizetype _pendingOffset = 0;
    QDeadlineTimer _pendingDeadline;
};

} // namespace kv

Q_DECLARE_METATYPE(kv::WorkerClient::Status)
