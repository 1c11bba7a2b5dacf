#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace kv {

// The session's time: the milliseconds it reads and the timers it runs on.
// One clock drives the keepalive watch, the reconnection's wait and
// countdown, the backoff and the traffic refresh; tests give one they
// advance by hand (ManualClock, tests/support).
class SessionClock
{
public:
    // Calls back every interval from start() until stop(); start() on an
    // active timer starts it over.
    class Timer
    {
    public:
        virtual ~Timer() = default;
        virtual void start(int intervalMs) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    virtual ~SessionClock() = default;

    // Milliseconds on a monotonic clock.
    virtual qint64 now() const = 0;
    // A stopped timer; it calls back on the thread that made it.
    virtual std::unique_ptr<Timer> timer(std::function<void()> timeout) = 0;

    // The steady clock, with timers on the making thread's event loop.
    static std::shared_ptr<SessionClock> steady();
};

} // namespace kv
