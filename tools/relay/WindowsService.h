#pragma once

#include <QString>

namespace kv {

// kv-relay under the Windows service control manager (registered with
// sc create): its dispatcher on a thread of its own, start pending until
// running(), stop pending at a stop or shut-down request (which ends the
// event loop as Ctrl+C does) and stopped at the end, with kv-relay's exit
// code; errors and warnings go to the Application event log as well. Started
// from a console, connect() finds no service manager and nothing changes.
// Elsewhere than on Windows there is none.
class WindowsService
{
public:
    // Whether the service manager started the process; waits for its
    // dispatcher to answer, at most DISPATCHER_WAIT_MS.
    static bool connect();
    static void running();
    // Exit code of the relay; the dispatcher's thread ends with it.
    static void stopped(int exitCode);
    static bool isService();

    enum class EventType
    {
        Error,
        Warning
    };
    // A line for the Application event log, source "kv-relay"; only as a service.
    static void report(EventType type, const QString &text);

    static constexpr unsigned DISPATCHER_WAIT_MS = 20000;
};

} // namespace kv
