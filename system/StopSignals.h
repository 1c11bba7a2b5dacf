#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace kv {

// The process signals our programs react to, turned into events of the
// main thread's event loop: the handlers only write the signal's number to
// a pipe that a socket notifier watches, so every reaction runs in the
// event loop, and a signal that arrives before the loop runs is acted on as
// soon as it does. SIGINT and SIGTERM ask to stop; SIGHUP either asks to
// stop too or, for a service, to reopen its log files; SIGPIPE is ignored,
// so a closed reader of stdout fails a write instead of ending the process.
// One at a time; destroying it puts the default handlers back.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    enum class HangUp
    {
        Stops,
        ReopensLogs,
    };

    explicit StopSignals(HangUp hangUp = HangUp::Stops, QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();
    void reopenLogsRequested();

private:
    void takeSignals();

    HangUp _hangUp;
    std::unique_ptr<QSocketNotifier> _notifier;
};

// For the tools: ends the running event loop with exitCode on SIGINT,
// SIGTERM or SIGHUP, so that a tool stops through its normal path (sockets
// closed, reports written). Call once, after the QCoreApplication exists.
void exitOnStopSignals(int exitCode = 0);

} // namespace kv
