#include "ReconnectBackoff.h"

#include <algorithm>

namespace kv {

ReconnectBackoff::ReconnectBackoff(Clock clock, std::optional<uint32_t> seed)
    : _clock(std::move(clock)), _random(seed ? *seed : std::random_device()())
{
}

int ReconnectBackoff::nextDelay()
{
    if (_joinedAt && _clock() - *_joinedAt >= STABLE_SESSION_MS)
        reset();
    _joinedAt.reset();
    const int delay = _delay;
    _delay = _attempts == 0 ? INITIAL_DELAY_MS : std::min(_delay * 2, MAX_DELAY_MS);
    ++_attempts;
    if (delay == 0)
        return 0;
    std::uniform_int_distribution<int> spread(-delay * JITTER_PERCENT / 100,
                                              delay * JITTER_PERCENT / 100);
    return delay + spread(_random);
}

void ReconnectBackoff::joined()
{
    _joinedAt = _clock();
}

void ReconnectBackoff::reset()
{
    _attempts = 0;
    _delay = 0;
    _joinedAt.reset();
}

void ReconnectBackoff::userAttempted()
{
    reset();
    nextDelay();
}

} // namespace kv
