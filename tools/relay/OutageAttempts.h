#pragma once

#include "Session.h"

#include <QObject>

namespace kv {

// The session's reconnection attempts, counted from 1 within each outage:
// a join ends the outage, and the next retry is attempt 1 again.
class OutageAttempts : public QObject
{
    Q_OBJECT

public:
    explicit OutageAttempts(const Session &session, QObject *parent = nullptr);

    // The attempt last scheduled; 0 before the first retry of an outage.
    int current() const { return _attempt; }

signals:
    // The session scheduled an attempt, delayMs from now; the attempt is
    // counted here.
    void scheduled(int delayMs, int attempt);

private:
    int _attempt = 0;
};

} // namespace kv
