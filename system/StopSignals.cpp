#include "StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <mutex>
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kv {

#ifdef Q_OS_UNIX

namespace {

// The pipe's ends; the handler writes, the notifier's slot reads.
int signalPipe[2] = {-1, -1};

constexpr int HANDLED[] = {SIGINT, SIGTERM, SIGHUP};

void forwardSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(int number, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(HangUp hangUp, QObject *parent) : QObject(parent), _hangUp(hangUp)
{
    setHandler(SIGPIPE, SIG_IGN);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("cannot watch for signals: %s", strerror(errno));
        return;
    }
    _notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::takeSignals);
    for (const int number : HANDLED)
        setHandler(number, forwardSignal);
}

StopSignals::~StopSignals()
{
    if (!_notifier)
        return;
    for (const int number : HANDLED)
        setHandler(number, SIG_DFL);
    _notifier.reset();
    for (int &end : signalPipe) {
        ::close(end);
        end = -1;
    }
}

void StopSignals::takeSignals()
{
    unsigned char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(signalPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (numbers[i] == SIGHUP && _hangUp == HangUp::ReopensLogs)
                emit reopenLogsRequested();
            else
                emit stopRequested();
        }
    }
}

#else

namespace {

// Windows ends a process this long after a close, log-off or shut-down
// event whose handler has not returned; the handler waits a little less.
constexpr DWORD CLOSE_WAIT_MS = 4500;
const wchar_t STOP_WINDOW_CLASS[] = L"KvStopWindow";

// The console's events come on a thread of their own: they reach the
// watcher through its event loop, under this lock.
std::mutex activeLock;
StopSignals *active = nullptr;
// Set once the watcher is gone, that is after the orderly stop.
HANDLE stoppedEvent = nullptr;

BOOL WINAPI takeConsoleEvent(DWORD type)
{
    {
        const std::lock_guard<std::mutex> lock(activeLock);
        if (!active)
            return FALSE;
        StopSignals *watcher = active;
        QMetaObject::invokeMethod(
            watcher, [watcher] { emit watcher->stopRequested(); }, Qt::QueuedConnection);
    }
    // After these the process ends when the handler returns: not before the
    // stop has run its course.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(stoppedEvent, CLOSE_WAIT_MS);
    return TRUE;
}

// taskkill without /f asks the process's top-level windows to close.
LRESULT CALLBACK takeWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        if (active)
            emit active->stopRequested();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeStopWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = takeWindowMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = STOP_WINDOW_CLASS;
    RegisterClassW(&windowClass);
    // Hidden and top-level: a message-only window is not asked to close.
    return CreateWindowExW(0, STOP_WINDOW_CLASS, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

} // namespace

// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down,
// and a request to close the process's windows all ask to stop.
StopSignals::StopSignals(HangUp hangUp, QObject *parent) : QObject(parent), _hangUp(hangUp)
{
    {
        const std::lock_guard<std::mutex> lock(activeLock);
        active = this;
    }
    if (!stoppedEvent)
        stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(stoppedEvent);
    _window = makeStopWindow();
    SetConsoleCtrlHandler(takeConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(takeConsoleEvent, FALSE);
    if (_window)
        DestroyWindow(_window);
    {
        const std::lock_guard<std::mutex> lock(activeLock);
        active = nullptr;
    }
    // A waiting handler lets the process end now.
    SetEvent(stoppedEvent);
}

void StopSignals::takeSignals() {}

#endif

void exitOnStopSignals(int exitCode)
{
    auto *watcher = new StopSignals(StopSignals::HangUp::Stops, QCoreApplication::instance());
    QObject::connect(watcher, &StopSignals::stopRequested, watcher,
                     [exitCode] { QCoreApplication::exit(exitCode); });
}

} // namespace kv
