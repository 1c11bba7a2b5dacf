#pragma once

#include "EventLog.h"
#include "ServiceOptions.h"
#include "ServiceStore.h"
#include "TelemetryFrames.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>

#include <map>
#include <vector>

namespace kv {

class ServiceConnection;

// The listening service: accepts connections and sends telemetry, periodic or
// as a benchmark flood, to every joined connection.
class DevService : public QObject
{
    Q_OBJECT

public:
    DevService(const ServiceOptions &options, ServiceStore store, QObject *parent = nullptr);
    ~DevService() override;

    // Listens and opens the event file; false and a reason on failure.
    bool start(QString &error);
    quint16 port() const { return _server.serverPort(); }

    ServiceStore &store() { return _store; }
    EventLog &events() { return _events; }
    // Connections joined to team.
    int joinedCount(int32_t team) const;
    // One line on standard output, flushed.
    void print(const QString &line);

private:
    using Audience = std::map<int32_t, std::vector<ServiceConnection *>>;

    void onNewConnection();
    void onClosed(ServiceConnection *connection);
    void sendTelemetry();
    void sendFlood();
    // Sleeps until the flood's message index is due.
    void waitUntilDue(qint64 index);
    // Which joined connections see each radio.
    Audience audience() const;
    // Sends the radio's next packet; connections whose output backs up are
    // skipped, or, when waitForRoom is set, nothing is sent and false returned.
    bool deliver(int32_t radio, const std::vector<ServiceConnection *> &to, bool waitForRoom);

    ServiceOptions _options;
    ServiceStore _store;
    EventLog _events;
    QTcpServer _server;
    std::vector<ServiceConnection *> _connections;
    int _nextConnection = 1;
    QTimer _telemetryTimer;
    QElapsedTimer _started; // for the silent radio
    TelemetryFrames _frames;
    QElapsedTimer _floodClock;
    qint64 _floodSent = 0;
    QTextStream _out;
};

} // namespace kv
