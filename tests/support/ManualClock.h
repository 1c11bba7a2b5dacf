#pragma once

#include "SessionClock.h"

#include <vector>

namespace kv::test {

// A clock that stands still until advance() moves it; its timers fire only
// there, each as it falls due, in the order they fall due (started first,
// first among those due together).
class ManualClock : public SessionClock
{
public:
    qint64 now() const override { return _now; }
    std::unique_ptr<Timer> timer(std::function<void()> timeout) override;

    // Moves the clock ms ahead, firing what falls due on the way.
    void advance(qint64 ms);

private:
    class ManualTimer;

    ManualTimer *nextDue(qint64 until) const;

    qint64 _now = 0;
    // Started timers are numbered, for the order of those due together.
    qint64 _starts = 0;
    std::vector<ManualTimer *> _timers;
};

} // namespace kv::test
