#include "StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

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
    struct sigaction action{};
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

// Without POSIX signals, the console's Ctrl+C ends the process as before.
StopSignals::StopSignals(HangUp hangUp, QObject *parent) : QObject(parent), _hangUp(hangUp) {}

StopSignals::~StopSignals() = default;

void StopSignals::takeSignals() {}

#endif

void exitOnStopSignals(int exitCode)
{
    auto *watcher = new StopSignals(StopSignals::HangUp::Stops, QCoreApplication::instance());
    QObject::connect(watcher, &StopSignals::stopRequested, watcher,
                     [exitCode] { QCoreApplication::exit(exitCode); });
}

} // namespace kv
