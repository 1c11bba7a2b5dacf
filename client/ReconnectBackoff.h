#pragma once

namespace kv {

// Delays between reconnection attempts: the first retry at once, then 1 s,
// doubling up to 30 s. A successful join resets it.
class ReconnectBackoff
{
public:
    static constexpr int INITIAL_DELAY_MS = 1000;
    static constexpr int MAX_DELAY_MS = 30000;

    // The delay before the next attempt, in milliseconds; advances the policy.
    int nextDelay();
    void reset();
    // Attempts handed out since the last reset.
    int attempts() const { return _attempts; }

private:
    int _attempts = 0;
    int _delay = 0;
};

} // namespace kv
