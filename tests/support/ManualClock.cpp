#include "ManualClock.h"

#include <algorithm>
#include <tuple>

namespace kv::test {

class ManualClock::ManualTimer : public SessionClock::Timer
{
public:
    ManualTimer(ManualClock &clock, std::function<void()> timeout)
        : clock(clock), timeout(std::move(timeout))
    {
        clock._timers.push_back(this);
    }
    ~ManualTimer() override
    {
        auto &timers = clock._timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }

    void start(int intervalMs) override
    {
        // As an event loop's timer, one of no interval fires at the next turn.
        interval = std::max(intervalMs, 1);
        due = clock._now + interval;
        order = ++clock._starts;
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    ManualClock &clock;
    const std::function<void()> timeout;
    qint64 interval = 0;
    qint64 due = 0;
    qint64 order = 0;
    bool active = false;
};

std::unique_ptr<SessionClock::Timer> ManualClock::timer(std::function<void()> timeout)
{
    return std::make_unique<ManualTimer>(*this, std::move(timeout));
}

ManualClock::ManualTimer *ManualClock::nextDue(qint64 until) const
{
    ManualTimer *next = nullptr;
    for (ManualTimer *timer : _timers) {
        if (!timer->active || timer->due > until)
            continue;
        if (!next || std::tie(timer->due, timer->order) < std::tie(next->due, next->order))
            next = timer;
    }
    return next;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 until = _now + ms;
    while (ManualTimer *timer = nextDue(until)) {
        _now = timer->due;
        timer->due += timer->interval;
        // The call may stop, start or destroy the timer.
        const std::function<void()> timeout = timer->timeout;
        timeout();
    }
    _now = until;
}

} // namespace kv::test
