#include "SessionClock.h"

#include <QTimer>

#include <chrono>

namespace kv {

namespace {

class QtTimer : public SessionClock::Timer
{
public:
    explicit QtTimer(std::function<void()> timeout)
    {
        QObject::connect(&_timer, &QTimer::timeout, &_timer, std::move(timeout));
    }
    void start(int intervalMs) override { _timer.start(intervalMs); }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

class SteadyClock : public SessionClock
{
public:
    qint64 now() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::unique_ptr<Timer> timer(std::function<void()> timeout) override
    {
        return std::make_unique<QtTimer>(std::move(timeout));
    }
};

} // namespace

std::shared_ptr<SessionClock> SessionClock::steady()
{
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace kv
