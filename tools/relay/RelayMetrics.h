#pragma once

#include "RadioTotals.h"
#include "Session.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace kv {

// The relay's health for a monitoring system: the session's state and team,
// reconnections, UDP send failures and, per radio, the packets and bytes
// relayed and the age of its last packet, in the Prometheus text format that
// a node exporter's text-file collector reads.
class RelayMetrics : public QObject
{
    Q_OBJECT

public:
    explicit RelayMetrics(const Session &session, QObject *parent = nullptr);

    // steadyNowMs: now on the steady clock (QDeadlineTimer::current()), from
    // which the ages of the last packets are taken.
    QString render(qint64 steadyNowMs) const;
    // Replaces the file in one step once the new one is whole on the disk
    // (PrivateFile::replace), so a reader never sees half of it and a failed
    // write leaves the old file; false and the reason when that fails.
    bool write(const QString &path, qint64 steadyNowMs, QString &error) const;

private:
    const Session &_session;
    RadioTotals _totals; // over the whole run
};

} // namespace kv
