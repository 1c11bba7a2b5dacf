#pragma once

#include "NotifySocket.h"
#include "OutageAttempts.h"
#include "Session.h"

#include <QBasicTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace kv {

// Tells the service manager how the relay is, through NOTIFY_SOCKET: READY=1
// at the first join or the first scheduled retry, whichever comes first;
// STATUS= with the session's state when it changes (a retry once it is
// scheduled, with its attempt within the outage); WATCHDOG=1 from the
// event loop at half the WATCHDOG_USEC interval (when WATCHDOG_PID, if set,
// names this process); STOPPING=1 at the end. Does nothing without
// NOTIFY_SOCKET.
class ServiceNotifier : public QObject
{
    Q_OBJECT

public:
    // The variables this class reads, which nothing started later needs.
    static const char *const ENVIRONMENT_VARIABLES[3];

    ServiceNotifier(const QProcessEnvironment &environment, qint64 processId,
                    QObject *parent = nullptr);

    // Reports session's state from now on and starts the watchdog pings.
    void follow(const Session &session);
    void stopping();

    // The ping interval; 0 when the manager watches nothing.
    int watchdogIntervalMs() const { return _watchdogIntervalMs; }
    // The session's state as STATUS= shows it.
    static QString statusText(const Session &session, int attempt);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void ready();
    void reportStatus(const Session &session);

    NotifySocket _socket;
    int _watchdogIntervalMs = 0;
    QBasicTimer _watchdog;
    bool _ready = false;
    std::unique_ptr<OutageAttempts> _attempts;
    QString _status; // the one last sent
};

} // namespace kv
