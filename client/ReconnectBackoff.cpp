/*
 * Hands out the stored delay and prepares the next: 0, 1000, 2000, up to 16000, then 30000 ms.
 */
#include "ReconnectBackoff.h"

#include <algorithm>

namespace kv {

int ReconnectBackoff::nextDelay()
{
    const int delay = _delay;
    _delay = _attempts == 0 ? INITIAL_DELAY_MS : std::min(_delay * 2, MAX_DELAY_MS);
    ++_attempts;
    return delay;
}

void ReconnectBackoff::reset()
{
    _attempts = 0;
    _delay = 0;
}

} // namespace kv
