#pragma once

#include "InterfaceEntry.h"
#include "KeepaliveWatch.h"
#include "ReconnectBackoff.h"
#include "Records.h"
#include "RelayOptions.h"
#include "WorkerClient.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QMap>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kv {

class TelemetryServerConfig;
class UDPBroadcast;

// One unattended relay session: drives the worker and the UDP sender the way
// the main window does, and reports as status lines what the window would
// show. Drops are followed by reconnections with the shared backoff.
class RelaySession : public QObject
{
    Q_OBJECT

public:
    enum ExitCode
    {
        ExitStopped = 0,
        ExitUsage = 1,
        ExitLoginRefused = 2,
        ExitNoTeam = 3,
    };

    // The longest shutdown() waits for the sender to send what is queued.
    static constexpr int DRAIN_TIMEOUT_MS = 2000;

    using Printer = std::function<void(const QString &line)>;

    RelaySession(const RelayOptions &options, const InterfaceEntry &interfaceEntry, Printer print,
                 QObject *parent = nullptr);
    ~RelaySession() override;

    void start();
    // Ends the session: stops the worker, lets the sender send what has
    // arrived, then stops the sender.
    void shutdown();

signals:
    // The session cannot go on (a refused login or team); not emitted by
    // shutdown().
    void finished(int exitCode);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // What the traffic view shows for one radio, and the packets behind it.
    struct RadioTotals
    {
        uint32_t bytes = 0; // wraps modulo 2^32, as in the view
        QDateTime lastRx; // UTC
        uint64_t packets = 0;
    };

    void connectWorker();
    void onStatus(WorkerClient::Status status);
    void onTeams();
    void onJoined(const Int32List_t &serials, cluster_security_level sec);
    // Adds the worker's counters to the totals and sets the status of the
    // telemetry they stand for.
    void takeTraffic();
    void onInvites(const ClusterVector_t &invites);
    void onError(const QString &text);
    void refuseJoin(const QString &text);
    void startSender();
    void openTelemetryServer(const Int32List_t &serials);
    void keepaliveTick();
    void scheduleReconnect();
    void finish(int exitCode);
    void setUdpStatus(const QString &text);
    void printTraffic();

    RelayOptions _options;
    InterfaceEntry _interface;
    Printer _print;
    WorkerClient *_worker;
    std::unique_ptr<UDPBroadcast> _sender;
    std::unique_ptr<TelemetryServerConfig> _serverConfig;
    KeepaliveWatch _keepalive;
    QBasicTimer _keepaliveTimer;
    ReconnectBackoff _backoff;
    QBasicTimer _reconnectTimer;
    QBasicTimer _statsTimer;
    bool _sessionStarted = false;
    bool _joined = false;
    bool _finishing = false;
    bool _shutDown = false;
    int32_t _rememberedTeam = -1;
    QString _teamName;
    QString _udpStatus;
    QMap<int32_t, RadioTotals> _traffic;
};

} // namespace kv
