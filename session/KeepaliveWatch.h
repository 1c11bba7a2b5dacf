#pragma once

namespace kv {

// Counts keepalive ticks that the service has not answered. Each tick either
// sends another keepalive or, once more than KEEPALIVE_LIMIT have gone
// unanswered, gives the connection up; every answer resets the count.
class KeepaliveWatch
{
public:
    static constexpr int KEEPALIVE_INTERVAL_MS = 2000;
    static constexpr int KEEPALIVE_LIMIT = 5;

    enum class Action
    {
        Send,
        GiveUp,
    };

    // One timer tick while the connection runs.
    Action tick();
    // A keepalive answer arrived, or a new connection began.
    void reset() { _missed = 0; }
    int missed() const { return _missed; }

private:
    int _missed = 0;
};

} // namespace kv
