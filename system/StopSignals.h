#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
#ifdef Q_OS_WIN
struct HWND__; // HWND
#endif

namespace kv {

// The process signals our programs react to, turned into events of the
// main thread's event loop: the handlers only write the signal's number to
// a pipe that a socket notifier watches, so every reaction runs in the
// event loop, and a signal that arrives before the loop runs is acted on as
// soon as it does. SIGINT and SIGTERM ask to stop; SIGHUP either asks to
// stop too or, for a service, to reopen its log files; SIGPIPE is ignored,
// so a closed reader of stdout fails a write instead of ending the process.
// One at a time; destroying it puts the default handlers back. On Windows,
// the console's Ctrl+C, Ctrl+Break and close, log-off and shut-down events
// ask to stop, and so does a request to close the process's windows (as
// taskkill without /f sends it) through a hidden window of its own.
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
#ifdef Q_OS_WIN
    HWND__ *_window = nullptr;
#endif
};

// For the tools: ends the running event loop with exitCode on SIGINT,
// SIGTERM or SIGHUP, so that a tool stops through its normal path (sockets
// closed, reports written). Call once, after the QCoreApplication exists.
void exitOnStopSignals(int exitCode = 0);

} // namespace kv
