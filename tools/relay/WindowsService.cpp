/*
 * Runs the process as a Windows service across three threads: the main one with the Qt event loop,
 * one blocked in the dispatcher, and the one on which the dispatcher calls serviceMain. They share
 * the file's static handles and meet through two events: startedEvent lets connect() return,
 * stoppedEvent lets serviceMain return. The calls go connect(), running(), then stopped() last.
 * Outside Windows the same functions are empty, so callers need no platform checks.
 */
#include "WindowsService.h"

#ifdef _WIN32

#include "RelaySession.h"

#include <QCoreApplication>

#include <windows.h>

namespace kv {

namespace {

constexpr DWORD STOP_WAIT_HINT_MS = 10000;
constexpr DWORD JOIN_WAIT_MS = 5000;
wchar_t SERVICE_NAME[] = L"kv-relay"; // its own process: the name is not looked at

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE startedEvent = nullptr;
HANDLE stoppedEvent = nullptr;
HANDLE dispatcherThread = nullptr;
HANDLE eventSource = nullptr;
DWORD checkPoint = 0;

void setStatus(DWORD state, DWORD exitCode = NO_ERROR)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Stop and shutdown requests are accepted only while running; in the pending and stopped
    // states the manager is told that no controls are taken.
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // A nonzero exit code travels in the service-specific field, which the manager reads only when
    // the main field says so: exit code 3 gives ERROR_SERVICE_SPECIFIC_ERROR and 3.
    status.dwWin32ExitCode = exitCode == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    // The manager takes a rising check point as progress during a pending state; in other states
    // it must be 0.
    status.dwCheckPoint = pending ? ++checkPoint : 0;
    status.dwWaitHint = pending ? STOP_WAIT_HINT_MS : 0;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI takeControl(DWORD control, DWORD, void *, void *)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        setStatus(SERVICE_STOP_PENDING);
        // This handler runs on the dispatcher's thread, so the exit is queued to the application
        // object's thread and the handler returns without waiting for it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(RelaySession::ExitStopped); },
            Qt::QueuedConnection);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD, wchar_t **)
{
    statusHandle = RegisterServiceCtrlHandlerExW(SERVICE_NAME, takeControl, nullptr);
    if (!statusHandle)
        return;
    setStatus(SERVICE_START_PENDING);
    // Set after statusHandle is stored, so isService() is already true when connect() wakes up.
    SetEvent(startedEvent);
    // Until the relay has stopped: wine's dispatcher ends the service when
    // its main function returns.
    WaitForSingleObject(stoppedEvent, INFINITE);
}

DWORD WINAPI runDispatcher(void *)
{
    SERVICE_TABLE_ENTRYW table[] = {{SERVICE_NAME, serviceMain}, {nullptr, nullptr}};
    // Returns at once when no service manager started the process, else
    // once the service has reported stopped.
    return StartServiceCtrlDispatcherW(table) ? 0 : GetLastError();
}

} // namespace

bool WindowsService::connect()
{
    // The service manager gives its services no standard handles; a program
    // with one was started otherwise, and asks no dispatcher (which under
    // wine takes seconds to fail).
    for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (GetFileType(GetStdHandle(stream)) != FILE_TYPE_UNKNOWN)
            return false;
    }
    // Both events are manual-reset and start unsignalled, so a signal set before the other side
    // waits is not lost.
    startedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    dispatcherThread = CreateThread(nullptr, 0, runDispatcher, nullptr, 0, nullptr);
    if (!startedEvent || !stoppedEvent || !dispatcherThread)
        return false;
    const HANDLE ends[] = {startedEvent, dispatcherThread};
    // Index 0 is startedEvent. If the dispatcher's thread ends first, the result is WAIT_OBJECT_0
    // + 1 and the process carries on as an ordinary program; a timeout does the same.
    if (WaitForMultipleObjects(2, ends, FALSE, DISPATCHER_WAIT_MS) != WAIT_OBJECT_0)
        return false;
    eventSource = RegisterEventSourceW(nullptr, SERVICE_NAME);
    return true;
}

bool WindowsService::isService()
{
    return statusHandle != nullptr;
}

void WindowsService::running()
{
    if (isService())
        setStatus(SERVICE_RUNNING);
}

void WindowsService::stopped(int exitCode)
{
    if (!isService())
        return;
    if (eventSource)
        DeregisterEventSource(eventSource);
    // Cleared so that a later report() does nothing instead of using a closed handle.
    eventSource = nullptr;
    setStatus(SERVICE_STOPPED, DWORD(exitCode));
    // Only after the stopped status: this releases serviceMain, which lets the dispatcher return
    // and its thread end. The wait for that thread is bounded, so the process exits even if it
    // hangs.
    SetEvent(stoppedEvent);
    WaitForSingleObject(dispatcherThread, JOIN_WAIT_MS);
}

void WindowsService::report(EventType type, const QString &text)
{
    if (!eventSource)
        return;
    const std::wstring line = text.toStdWString();
    // Points into line, which therefore has to outlive the ReportEventW call.
    const wchar_t *strings[] = {line.c_str()};
    ReportEventW(eventSource,
                 type == EventType::Error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE, 0, 0,
                 nullptr, 1, 0, strings, nullptr);
}

} // namespace kv

#else

namespace kv {

bool WindowsService::connect()
{
    return false;
}

bool WindowsService::isService()
{
    return false;
}

void WindowsService::running() {}

void WindowsService::stopped(int) {}

void WindowsService::report(EventType, const QString &) {}

} // namespace kv

#endif
