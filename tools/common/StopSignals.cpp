/*
 * Turns SIGINT and SIGTERM into a normal event loop exit by way of a flag and a polling timer.
 */
#include "StopSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace kv {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    // Setting a sig_atomic_t is among the few things a signal handler may do; calling Qt here is
    // not.
    stopRequested = 1;
}

constexpr int STOP_POLL_MS = 50;

} // namespace

void exitOnStopSignals(int exitCode)
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [exitCode] {
        if (stopRequested)
            QCoreApplication::exit(exitCode);
    });
    poll->start(STOP_POLL_MS);
}

} // namespace kv
