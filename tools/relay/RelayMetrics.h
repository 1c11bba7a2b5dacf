#pragma once

#include "RadioTotals.h"
#include "Session.h"

#include <QBasicTimer>
#include <QObject>
#include <QString>

namespace kv {

// The relay's health for a monitoring system, kept in a file in the
// Prometheus text format that a node exporter's text-file collector reads:
// the session's state and team, reconnections, UDP send failures and, per
// radio, the packets and bytes relayed and the time of its last packet.
// The file is rewritten at start, at every change of the session's state or
// team and every interval; stop() leaves the relay's final state in it (not connected,
// state "Stopped"). Every series carries the label relay="INSTANCE", so that
// the files of several relays can be read by one exporter.
class RelayMetrics : public QObject
{
    Q_OBJECT

public:
    RelayMetrics(Session &session, const QString &path, const QString &instance,
                 QObject *parent = nullptr);

    // Writes the file now and then every intervalMs.
    void start(int intervalMs);
    // Writes the final state and stops rewriting.
    void stop();

    QString render() const;

signals:
    // The file could not be written; reported once until the reason changes.
    void writeFailed(const QString &reason);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Replaces the file in one step (write, then rename), so a reader never
    // sees half of it.
    void write();
    // At a change of state or team, between start() and stop().
    void writeIfStarted();

    Session &_session;
    const QString _path;
    const QString _instance; // as a label value
    QBasicTimer _timer;
    bool _stopped = false;
    QString _lastError;
    RadioTotals _totals; // over the whole run
};

} // namespace kv
